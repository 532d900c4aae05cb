#include "knowledge_base_oijrvm/custom_code/knowledge_list_panel.h"

#include "knowledge_base_oijrvm/custom_code/library_functions.h"
#include "qv_commons/display_text.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace knowledge_base_oijrvm {

namespace {

std::optional<int> &firstPauseForTesting()
{
    static std::optional<int> ms;
    return ms;
}

} // namespace

KnowledgeListPanel::KnowledgeListPanel(const QString &name, QWidget *page)
    : QObject(page), m_name(name), m_page(page), m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, [this] {
        if (isFailed() && m_page && m_page->isVisible())
            ask(m_askedKey, m_request);
    });
    page->installEventFilter(this);
}

int KnowledgeListPanel::pauseAfter(int failures)
{
    qint64 pause = firstPauseForTesting().value_or(kFirstPauseMs);
    for (int i = 1; i < failures && pause < kLongestPauseMs; ++i)
        pause *= 2;
    return int(qMin<qint64>(pause, kLongestPauseMs));
}

void KnowledgeListPanel::setFirstPauseForTesting(std::optional<int> ms)
{
    firstPauseForTesting() = ms;
}

void KnowledgeListPanel::ask(const QString &key, const QVAppState::ApiRequestFn &request)
{
    if (key != m_askedKey) {
        stopRetrying();
        m_failures = 0;
        // The list asked before is wanted no more: its call ends unless another panel waits for it.
        QVAppState::instance().knowledgesManager.withdraw(m_askedKey, this);
    }
    m_askedKey = key;
    m_request = request;
    QVAppState::instance().knowledges(request, key, this, [this, key](const KnowledgeList &list) { take(key, list); });
    // Not answered at once: a new key waits; the shown one stays while it is asked again.
    if (m_askedKey == key && m_shownKey != key && m_state != State::Waiting) {
        m_state = State::Waiting;
        m_items.clear();
        m_error.clear();
        emit changed();
    }
}

void KnowledgeListPanel::forgetShown()
{
    m_shownKey.clear();
}

void KnowledgeListPanel::retryNow()
{
    if (!isFailed())
        return;
    stopRetrying();
    m_failures = 0;
    ask(m_askedKey, m_request);
}

bool KnowledgeListPanel::isRetryPending() const
{
    return m_retry->isActive();
}

void KnowledgeListPanel::take(const QString &key, const KnowledgeList &list)
{
    emit arrived();
    // An answer for a key no longer asked is not shown.
    if (key != m_askedKey)
        return;
    if (list.failed()) {
        logMessage(m_name + QStringLiteral(" failed: ") + list.error);
        // A failed refresh leaves the list it would have refreshed on screen.
        if (m_shownKey == key && (m_state == State::Items || m_state == State::Empty))
            return;
        const bool news = m_shownKey != key || m_state != State::Failed || m_error != list.error;
        m_shownKey = key;
        m_state = State::Failed;
        m_items.clear();
        m_error = list.error;
        ++m_failures;
        scheduleRetry();
        if (news)
            emit changed();
        emit failed(list.error);
        return;
    }
    stopRetrying();
    m_failures = 0;
    const qsizetype shown = qMin<qsizetype>(list.items->size(), QVAppState::instance().listCap());
    const QList<KnowledgeItemStruct> items = shown == list.items->size() ? *list.items : list.items->first(shown);
    const State next = items.isEmpty() ? State::Empty : State::Items;
    // The cache hands a held list again at every build: only a new one is drawn.
    if (m_shownKey == key && m_state == next && m_items == items)
        return;
    m_shownKey = key;
    m_state = next;
    m_items = items;
    m_error.clear();
    if (list.total > shown)
        logMessage(qv::leftOutLine(m_name, list.total, shown));
    emit changed();
}

void KnowledgeListPanel::scheduleRetry()
{
    // A hidden page asks again when it is shown.
    if (m_page && m_page->isVisible())
        m_retry->start(pauseAfter(m_failures));
}

void KnowledgeListPanel::stopRetrying()
{
    m_retry->stop();
}

bool KnowledgeListPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page) {
        if (event->type() == QEvent::Hide)
            stopRetrying();
        else if (event->type() == QEvent::Show && isFailed() && !m_retry->isActive())
            // Back on screen: asked at once, not after the pause it had left.
            QTimer::singleShot(0, this, [this] { retryNow(); });
    }
    return QObject::eventFilter(watched, event);
}

} // namespace knowledge_base_oijrvm
