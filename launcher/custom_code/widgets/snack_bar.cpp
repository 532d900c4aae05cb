/*
 * Shows short messages on a small overlay at the bottom of a window. Each request is first
 * recorded in a process-wide history, then sent to a window chosen from the context widget, the
 * registered main window, the active window or the first visible top-level that is not a menu.
 * Each window gets one SnackBarHost child, found or made by of(). The host holds the message on
 * screen plus a queue, and a single-shot timer moves on to the next message when the current one's
 * duration ends. The host also watches its window's resizes to stay pinned full-width along the
 * bottom edge.
 */
#include "launcher/custom_code/widgets/snack_bar.h"

#include "qv_commons/display_text.h"
#include "qv_theme/quorvin_theme.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace {

// A function-local static, so it exists on first use; being a QPointer, it reads null once the
// registered window is destroyed, and the search moves on to the next choice.
QPointer<QWidget> &mainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

QWidget *windowFor(const QWidget *context)
{
    if (context)
        return const_cast<QWidget *>(context)->window();
    if (mainWindow())
        return mainWindow();
    // Without a QApplication there are no widgets to ask, so no window is chosen and the message
    // lives only in history.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    // Skips menus, since an open popup menu is also a visible top-level widget.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && !widget->inherits("QMenu"))
            return widget;
    return nullptr;
}

} // namespace

namespace snack_bar {
void setMainWindow(QWidget *window) { mainWindow() = window; }

QList<SnackBarMessage> &history()
{
    static QList<SnackBarMessage> messages;
    return messages;
}
}

void showSnackBar(const QWidget *context, const SnackBarMessage &message)
{
    // Appended before any window is looked up, so history keeps the message even when no window is
    // found.
    snack_bar::history().append(message);
    if (QWidget *window = windowFor(context))
        SnackBarHost::of(window)->enqueue(message);
}

void showSnackBar(const QWidget *context, const QString &text, int durationMs, const QColor &background,
                  std::optional<QColor> textColor)
{
    showSnackBar(context, SnackBarMessage{text, background, textColor, durationMs});
}

void clearSnackBars(const QWidget *context)
{
    if (QWidget *window = windowFor(context))
        if (auto *host = window->findChild<SnackBarHost *>(QString(), Qt::FindDirectChildrenOnly))
            host->clear();
}

SnackBarHost::SnackBarHost(QWidget *window)
    : QWidget(window)
    , m_label(new QLabel(this))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("snackBarHost"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(m_label);
    // Backend errors land here: never markup, never a picture from disk.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    QuorvinTheme::of(this).bodyMedium().applyTo(m_label);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SnackBarHost::showNext);
    window->installEventFilter(this);
    hide();
}

SnackBarHost *SnackBarHost::of(QWidget *window)
{
    if (auto *host = window->findChild<SnackBarHost *>(QString(), Qt::FindDirectChildrenOnly))
        return host;
    return new SnackBarHost(window);
}

void SnackBarHost::enqueue(const SnackBarMessage &message)
{
    m_queue.append(message);
    // A new message is shown at once only when nothing is on screen; otherwise it waits for the
    // timer to reach it.
    if (!m_current)
        showNext();
}

void SnackBarHost::clear()
{
    m_queue.removeIf([](const SnackBarMessage &message) { return !message.keptOnClear; });
    // A kept message on screen keeps its remaining time, and the trimmed queue follows it.
    // Otherwise its timer is stopped and the next kept message, if any, shows at once.
    if (m_current && m_current->keptOnClear)
        return;
    m_timer->stop();
    m_current.reset();
    showNext();
}

void SnackBarHost::showNext()
{
    // An empty queue ends the run; resetting m_current lets the next enqueue show immediately.
    if (m_queue.isEmpty()) {
        m_current.reset();
        hide();
        return;
    }
    m_current = m_queue.takeFirst();
    const QColor text = m_current->textColor.value_or(QuorvinTheme::of().info);
    setStyleSheet(QStringLiteral("SnackBarHost { background-color: %1; } QLabel { color: %2; }")
                      .arg(m_current->background.name(QColor::HexArgb), text.name(QColor::HexArgb)));
    // Backend error texts can be any length: a label lays out what it is given.
    m_label->setText(qv::displayText(m_current->text, qv::kDescriptionChars));
    place();
    show();
    raise();
    m_timer->start(m_current->durationMs);
}

void SnackBarHost::place()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    // Uses the height for the window's width when the layout reports one (the label wraps), or
    // else the size hint, and never less than 48 px. Example: a 600 px tall window with a 40 px
    // text height gives a 48 px bar at y = 552.
    const int height = qMax(48, heightForWidth(window->width()) > 0 ? heightForWidth(window->width()) : sizeHint().height());
    setGeometry(0, window->height() - height, window->width(), height);
}

bool SnackBarHost::eventFilter(QObject *watched, QEvent *event)
{
    // Only while visible; a hidden host is placed again by showNext before it is shown.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}
