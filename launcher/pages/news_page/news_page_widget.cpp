/*
 * Shows the news page: a title and rule above a stacked area that switches between a spinner, the
 * card list, an empty placeholder and a failure page. refresh is the one update path: called on
 * app state and language changes, hover and the request's answer, it makes sure the model holds a
 * request, hands the answer to showAnswer and re-frames every card. showAnswer rebuilds the cards
 * only once per request, adding them through timed passes. The refresh button replaces the request
 * and waits on it through the model.
 */
#include "launcher/pages/news_page/news_page_widget.h"

#include "launcher/actions/reload_data.h"
#include "launcher/app_state.h"
#include "launcher/backend/api_requests/api_calls.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/dialogs/news_widget_view/news_widget_view_widget.h"
#include "launcher/pages/news_page/news_card.h"
#include "launcher/pages/news_page/news_page_model.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "launcher/widgets/empty_list_widget/empty_list_widget_widget.h"
#include "launcher/widgets/flow_layout/flow_layout.h"
#include "launcher/widgets/page_frame/page_frame.h"
#include "launcher/widgets/side_nav/side_nav_widget.h"
#include "qv_commons/display_text.h"
#include "qv_commons/loading_indicator.h"
#include "qv_commons/quorvin_util.h"
#include "qv_commons/timed_passes.h"
#include "qv_theme/plain_label.h"
#include "qv_theme/quorvin_theme.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

NewsPageWidget::NewsPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NewsPage"));
    m_model = createModel<NewsPageModel>(this);
    m_cardPasses = new TimedPasses(this);
    PageFrameWithRail frame = setUpPageFrame(this, m_model->sideNavModel, 7, [this] { refresh(); });

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title = makePlainLabel(frame.content, QuorvinTheme::of(this).headlineSmall());
    auto *titleRow = new QVBoxLayout;
    titleRow->setContentsMargins(24, 16, 24, 16);
    titleRow->addWidget(m_title);
    column->addLayout(titleRow);
    auto *rule = new QWidget(frame.content);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette rulePalette = rule->palette();
    rulePalette.setColor(QPalette::Window, QuorvinTheme::of(this).simon2);
    rule->setPalette(rulePalette);
    column->addWidget(rule);
    frame.layout->addLayout(column);

    auto *listArea = new QWidget(frame.content);
    // Pages are added in a fixed order; showAnswer relies on the spinner page being index 0.
    m_stack = new QStackedLayout(listArea);

    auto *waiting = new QWidget(listArea);
    auto *waitingLayout = new QVBoxLayout(waiting);
    m_spinner = new LoadingIndicator(44, QuorvinTheme::of().primary, 4, waiting);
    waitingLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(waiting);

    m_scroll = new QScrollArea(listArea);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cardsBox = new QWidget;
    m_flow = new FlowLayout(m_cardsBox, 24);
    m_flow->setContentsMargins(24, 24, 24, 24);
    m_scroll->setWidget(m_cardsBox);
    m_cardsBox->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_stack->addWidget(m_scroll);

    m_empty = new QWidget(listArea);
    auto *emptyLayout = new QVBoxLayout(m_empty);
    auto *placeholder = new EmptyListWidgetWidget(m_empty);
    placeholder->setFixedHeight(800);
    emptyLayout->addWidget(placeholder, 0, Qt::AlignHCenter | Qt::AlignTop);
    m_stack->addWidget(m_empty);

    m_failed = new QWidget(listArea);
    m_stack->addWidget(m_failed);
    frame.layout->addWidget(listArea, 1);

    QuorvinIconButton::Params refreshParams;
    refreshParams.icon = QVIcon::fontAwesomeSolid(0xf01e, 21, QuorvinTheme::of().info); // rotate-right
    refreshParams.borderRadius = 8;
    refreshParams.buttonSize = 40;
    refreshParams.showLoadingIndicator = true;
    // The button's spinner runs until refreshNews calls done.
    refreshParams.onPressed = QVAsyncCallback([this](QVAsyncCallback::Done done) { refreshNews(std::move(done)); });
    m_refreshButton = new QuorvinIconButton(refreshParams, this);
    m_refreshButton->setObjectName(QStringLiteral("newsRefreshButton"));
    m_refreshButton->raise();

    connect(QVAppState::instance(), &QVAppState::changed, this, [this] { refresh(); });
    QVLanguageController::follow(this, [this] {
        // News are per language: a new language asks again.
        m_model->apiRequestCompleter.reset();
        refresh();
    });
    refresh();
    // Deferred to the event loop, so the opening work runs after the widget is fully built.
    QTimer::singleShot(0, this, [this] { onOpened(); });
}

NewsPageWidget::~NewsPageWidget()
{
    m_model->dispose();
}

void NewsPageWidget::onOpened()
{
    QVAppState *state = QVAppState::instance();
    state->isDataLoading = true;
    refresh();
    QPointer<NewsPageWidget> self(this);
    if (state->isVersionsReloadRequired) {
        // reloadData clears the flag with the games; the versions page still
        // has to reload them.
        reloadData(this, [self, state] {
            if (self)
                self->refresh();
            state->isVersionsReloadRequired = true;
        });
    } else {
        reloadData(this, [self] {
            if (self)
                self->refresh();
        });
    }
}

void NewsPageWidget::refreshNews(std::function<void()> done)
{
    QVAppState *state = QVAppState::instance();
    state->isDataLoading = true;
    refresh();
    // Dropping the request and refreshing makes refresh create a new one before the wait below
    // reads it; waiting first would pick up the old, already-answered request.
    m_model->apiRequestCompleter.reset();
    refresh();
    QPointer<NewsPageWidget> self(this);
    m_model->waitForApiRequestCompleted(this, [self, state, done] {
        // Cleared even if the page is gone, since the flag lives in the shared app state.
        state->isDataLoading = false;
        if (self)
            self->refresh();
        if (done)
            done();
    });
}

void NewsPageWidget::refresh()
{
    const QVLocalizations loc = QVLocalizations::of(this);
    m_title->setText(loc.getText(QStringLiteral("9b6n2etg")));
    // Absent at start, after a language change or a refresh: the request is made for the current
    // language, and its answer calls refresh again to show it.
    if (!m_model->apiRequestCompleter) {
        m_model->apiRequestCompleter = std::make_shared<NewsRequest>(loc.languageCode());
        connect(m_model->apiRequestCompleter.get(), &NewsRequest::completed, this, [this] { refresh(); });
    }
    showAnswer();

    // 0 when nothing is hovered; the hoveredNews test below stops that 0 from matching a card
    // whose id is 0.
    const qint64 hoveredId = m_model->hoveredNews ? m_model->hoveredNews->id() : 0;
    for (NewsCard *card : cards()) {
        card->setFramed(m_model->hoveredNews && card->news().id() == hoveredId);
        card->refreshTexts();
    }
}

void NewsPageWidget::showAnswer()
{
    NewsRequest *request = m_model->apiRequestCompleter.get();
    // Until a new answer arrives the cards already shown stay.
    if (!request->isCompleted()) {
        if (!m_hasShownAnswer)
            m_stack->setCurrentIndex(0);
        return;
    }
    // refresh runs on every hover and state change; this check keeps those calls from rebuilding a
    // list that already shows this request's answer.
    if (m_shownRequest == request)
        return;
    m_shownRequest = request;
    m_hasShownAnswer = true;
    // Passes still adding cards from an older answer are stopped before the flow is cleared, so
    // none of its items land in the new list.
    m_cardPasses->stop();
    m_flow->clear();
    // The hovered item belongs to the old list.
    m_model->hoveredNews.reset();

    const ApiCallResponse &response = *request->response();
    std::optional<QList<NewsStruct>> items;
    qsizetype total = 0;
    if (response.succeeded() && response.jsonBody) {
        // Of a list with items that did not decode the rest is shown; when none did, it failed.
        // Items past the cards shown are not decoded at all.
        const auto read = GetNewsCall::news(*response.jsonBody, qv::kListCards);
        // total counts read items plus those not read, so a total above the read count is logged
        // below.
        if (read && (read->isComplete() || !read->records.isEmpty())) {
            items = read->records;
            total = read->records.size() + read->notRead;
        }
    }
    // A failure, or a body that is no list of news, shows nothing at all.
    if (!items) {
        m_state = ListState::Failed;
        m_stack->setCurrentWidget(m_failed);
        return;
    }
    if (items->isEmpty()) {
        m_state = ListState::Empty;
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    if (total > items->size())
        logMessage(qv::leftOutLine(QStringLiteral("News"), total, items->size()));
    m_state = ListState::Cards;
    m_stack->setCurrentWidget(m_scroll);
    const qsizetype count = items->size();
    // The items are moved into the callback, so they outlive this call; each index it is given
    // becomes one card.
    m_cardPasses->start(count, [this, items = std::move(*items)](qsizetype i) { addCard(items.at(i)); });
}

void NewsPageWidget::addCard(const NewsStruct &news)
{
    auto *card = new NewsCard(news, m_cardsBox);
    QPointer<NewsCard> guard(card);
    // The lambda holds no owning reference, so the guard checks the card is alive before reading
    // its news.
    connect(card, &NewsCard::hovered, this, [this, guard](bool inside) {
        if (!guard)
            return;
        if (inside)
            m_model->hoveredNews = guard->news();
        else
            m_model->hoveredNews.reset();
        // refresh re-runs the framing over all cards, so leaving one card and entering another
        // frames only the new one.
        refresh();
    });
    connect(card, &NewsCard::readRequested, this, [this, guard] {
        if (guard)
            showNewsWidgetView(this, guard->news());
    });
    m_flow->addWidget(card);
    // Shown (and so polished) within the pass: left to the layout, the show
    // of a whole pass's cards came after it, outside its time.
    card->show();
}

QList<NewsCard *> NewsPageWidget::cards() const
{
    // Direct children of the box only: widgets nested inside cards are not matched, and each card
    // counts as soon as it is built, even while passes run.
    return m_cardsBox->findChildren<NewsCard *>(Qt::FindDirectChildrenOnly);
}

void NewsPageWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Over the rail's bottom right corner, 12 from its right edge and 24 from its bottom.
    m_refreshButton->move(SideNavWidget::kWidth - 12 - m_refreshButton->width(),
                          height() - 24 - m_refreshButton->height());
    // The rail shows only from 767 wide, and the button with it.
    m_refreshButton->setVisible(responsiveVisibility(width()));
    m_refreshButton->raise();
}
