/*
 * Drives one screenshot from the moment the window shows. start resizes the window and waits the
 * request's delay; a named sample is then opened, and the driver waits for a paint and a settle
 * time. Every animation is held at one moment, then the window is saved as a PNG, with an optional
 * text dump of its visible widgets. A window hidden at construction is watched by an event filter
 * until its Show event, and both routes reach start, which runs only once. finish passes the
 * result to the done callback at most once.
 */
#include "launcher/app/screenshot/screenshot_driver.h"

#include "knowledge_base_oijrvm/quorvin/library_dialogs.h"
#include "launcher/app/my_app.h"
#include "launcher/app/screenshot/sample_dialogs.h"
#include "launcher/dialogs/dowloading_dialog/pulsing_rainbow_frame.h"
#include "launcher/dialogs/titles_dialog/titles_widget.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/quorvin/qv_button_widget.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QSaveFile>
#include <QScreen>
#include <QSet>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

namespace {
// A dialog's opening animations end within this; the grab waits for it.
constexpr int kDialogSettleMs = 1000;
// Upper bound on the wait for a paint; once it passes, the grab goes ahead regardless.
constexpr int kPaintTimeoutMs = 10000;

void writeWidgetLine(QTextStream &out, const QWidget *w, const QWidget *window, int depth)
{
    // Text comes from the tooltip first, then from a label, a plain button or the custom button's
    // optional text, in that order.
    auto *button = qobject_cast<const QVButtonWidget *>(w);
    QString text;
    if (!w->toolTip().isEmpty())
        text = w->toolTip(); // an elided label keeps its whole text there
    else if (auto *label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (auto *plain = qobject_cast<const QAbstractButton *>(w))
        text = plain->text();
    else if (button)
        text = button->text().value_or(QString());
    // The custom button reports its own enabled flag; every other widget uses Qt's.
    const bool enabled = button ? button->isButtonEnabled() : w->isEnabled();
    // Tabs and line breaks become spaces, so each widget stays on one tab-separated line.
    for (QChar &c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    // The position is relative to the window, not to the parent.
    const QPoint at = w->mapTo(window, QPoint(0, 0));
    out << depth << '\t' << w->metaObject()->className() << '\t' << w->objectName() << '\t' << at.x() << '\t'
        << at.y() << '\t' << w->width() << '\t' << w->height() << '\t' << text << '\t'
        << (enabled ? "enabled" : "disabled") << '\n';
    for (QObject *child : w->children()) {
        auto *c = qobject_cast<QWidget *>(child);
        // Only visible children that are not windows are written, in child order and one depth
        // deeper; a hidden widget's whole subtree is skipped.
        if (c && !c->isWindow() && c->isVisible())
            writeWidgetLine(out, c, window, depth + 1);
    }
}
} // namespace

std::optional<QSize> parseWindowSize(const QString &text, QString *error)
{
    // "1280x720" gives 1280 and 720; "1280x" fails on the empty height, "0x720" on the zero,
    // "1x2x3" on three parts, and an uppercase X on one part.
    const QStringList parts = text.split(u'x');
    bool okWidth = false;
    bool okHeight = false;
    const int w = parts.size() == 2 ? parts.at(0).toInt(&okWidth) : 0;
    const int h = parts.size() == 2 ? parts.at(1).toInt(&okHeight) : 0;
    if (!okWidth || !okHeight || w <= 0 || h <= 0) {
        // error may be null, and then only the nullopt reports the failure.
        if (error)
            *error = QStringLiteral("%1 is not <width>x<height>").arg(text);
        return std::nullopt;
    }
    return QSize(w, h);
}

ScreenshotDriver::ScreenshotDriver(MyApp *window, ScreenshotRequest request, std::function<void(bool)> done)
    : QObject(window), m_window(window), m_request(std::move(request)), m_done(std::move(done))
{
    // A window already shown starts on the next loop turn; a hidden one waits for its Show event
    // through the filter.
    if (window->isVisible())
        QTimer::singleShot(0, this, &ScreenshotDriver::start);
    else
        window->installEventFilter(this);
}

QPixmap ScreenshotDriver::grabWindow(QWidget *window)
{
    QPixmap shot;
    QScreen *s = window->screen();
    // The screen grab is tried only when a native window exists and its whole frame lies inside
    // the screen's geometry.
    if (s && window->windowHandle() && s->geometry().contains(window->frameGeometry()))
        shot = s->grabWindow(window->winId());
    // The grab must match the window in device pixels, as 1280×720 at ratio 2 must be 2560×1440;
    // otherwise the widget's own rendering is used.
    if (shot.isNull() || shot.size() != window->size() * window->devicePixelRatioF())
        shot = window->grab();
    return shot;
}

QString ScreenshotDriver::widgetTree(const QWidget *window)
{
    QString tree;
    QTextStream out(&tree);
    writeWidgetLine(out, window, window, 0);
    out.flush();
    return tree;
}

bool ScreenshotDriver::eventFilter(QObject *watched, QEvent *event)
{
    // m_started keeps a later Show from starting again, and start also removes this filter.
    if (watched == m_window && event->type() == QEvent::Show && !m_started)
        QTimer::singleShot(0, this, &ScreenshotDriver::start);
    return QObject::eventFilter(watched, event);
}

void ScreenshotDriver::start()
{
    if (m_started)
        return;
    m_started = true;
    m_window->removeEventFilter(this);
    applySize();
    // The delay counts from the resize.
    QTimer::singleShot(m_request.delayMs, this, &ScreenshotDriver::openDialogThenGrab);
}

// A size the window cannot take is refused aloud, not dropped.
void ScreenshotDriver::applySize()
{
    const QSize wanted = m_request.size;
    // A width or height of zero or less keeps the window as it is.
    if (wanted.isEmpty())
        return;
    if (wanted.width() < m_window->minimumWidth() || wanted.height() < m_window->minimumHeight()) {
        qWarning().noquote() << QStringLiteral("The size %1x%2 is below the window's minimum %3x%4; the window stays %5x%6")
                                    .arg(wanted.width())
                                    .arg(wanted.height())
                                    .arg(m_window->minimumWidth())
                                    .arg(m_window->minimumHeight())
                                    .arg(m_window->width())
                                    .arg(m_window->height());
        return;
    }
    m_window->resize(wanted);
    // Centred again, so a window as large as the screen sits wholly on it.
    if (QScreen *s = m_window->screen())
        m_window->move(s->availableGeometry().center() - QPoint(wanted.width() / 2, wanted.height() / 2));
}

void ScreenshotDriver::openDialogThenGrab()
{
    // Without a dialog the window itself is watched, which also means no settle wait.
    if (m_request.dialog.isEmpty()) {
        grabWhenPainted(m_window);
        return;
    }
    const auto opener = sampleDialogs().value(m_request.dialog);
    if (!opener) {
        qWarning().noquote() << "No sample dialog named" << m_request.dialog
                             << "- known:" << sampleDialogs().keys().join(QStringLiteral(", "));
        finish(false);
        return;
    }
    // Open hosts and library dialogs are listed before and after the opener; the last entry of a
    // list, when it is new, is taken as the shown dialog.
    const QList<DialogHost *> before = DialogHost::openHosts(m_window);
    const QList<QWidget *> libraryBefore = knowledge_base_oijrvm::openLibraryDialogs(m_window);
    opener(m_window->pageHost());
    const QList<DialogHost *> after = DialogHost::openHosts(m_window);
    const QList<QWidget *> libraryAfter = knowledge_base_oijrvm::openLibraryDialogs(m_window);
    QWidget *shown = nullptr;
    // Dialog hosts are checked before library dialogs, and only the last entry of each list is
    // considered.
    if (!after.isEmpty() && !before.contains(after.last()))
        shown = after.last()->content();
    else if (!libraryAfter.isEmpty() && !libraryBefore.contains(libraryAfter.last()))
        shown = libraryAfter.last();
    // A sample that changes the page rather than opening a box: the page.
    grabWhenPainted(shown ? shown : m_window->pageHost());
}

// The grab waits for a paint of `watched` (an opener that keeps the loop busy
// would otherwise be grabbed before its first frame) and, for a dialog, for
// its opening to settle; after ten seconds it grabs whatever shows.
void ScreenshotDriver::grabWhenPainted(QWidget *watched)
{
    // Ready only once a paint was seen and the settle timer fired; ready is cleared before it
    // runs, so writeShot is called only once, and the object then deletes itself.
    struct Wait : QObject
    {
        std::function<void()> ready;
        bool painted = false;
        bool settled = false;
        void check()
        {
            if (painted && settled && ready) {
                auto run = std::move(ready);
                ready = nullptr;
                deleteLater();
                run();
            }
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Only the first paint of any watched widget counts, and the check waits one more loop
            // turn.
            if (event->type() == QEvent::Paint && !painted) {
                painted = true;
                // After this paint pass, once it reached the screen.
                QTimer::singleShot(0, this, [this] { check(); });
            }
            // The event is never consumed.
            return false;
        }
    };
    auto *wait = new Wait;
    // Its timers use it as their context, so they no longer fire once it is deleted.
    wait->setParent(this);
    wait->ready = [this] { writeShot(); };
    watched->installEventFilter(wait);
    // Widgets that exist now are watched too, because a paint of any of them counts; widgets
    // created later are not watched.
    for (QWidget *child : watched->findChildren<QWidget *>())
        child->installEventFilter(wait);
    watched->update(); // a sample that changes nothing still paints once
    // Anything but the window, including the page host after a page sample, waits the 1000 ms
    // settle time.
    const bool dialog = watched != m_window;
    QTimer::singleShot(dialog ? kDialogSettleMs : 0, wait, [wait] {
        wait->settled = true;
        wait->check();
    });
    QTimer::singleShot(kPaintTimeoutMs, wait, [wait] {
        qWarning().noquote() << "Nothing painted within ten seconds; grabbing what shows";
        // Both flags are forced so that check runs writeShot, unless ready was already used.
        wait->painted = wait->settled = true;
        wait->check();
    });
}

// Every running animation held where it is `at` ms after its start (a looping
// one that far into its loops), whenever it began: two shots of one command
// show the same frame, not two moments of a spinner or a shimmer.
void ScreenshotDriver::holdAnimations(int at)
{
    // Animations are gathered from the application object and from every top-level widget, so one
    // animation can appear twice; the held set handles that.
    QList<QAbstractAnimation *> animations = qApp->findChildren<QAbstractAnimation *>();
    for (QWidget *top : QApplication::topLevelWidgets())
        animations += top->findChildren<QAbstractAnimation *>();
    QSet<QAbstractAnimation *> held;
    // QPointer copies let an entry destroyed during the loop read as null and be skipped.
    for (const QPointer<QAbstractAnimation> &animation : QList<QPointer<QAbstractAnimation>>(animations.begin(), animations.end())) {
        // Members of a group are skipped so only the group's own time is set; animations that are
        // stopped or paused are left alone.
        if (!animation || animation->group() || animation->state() != QAbstractAnimation::Running || held.contains(animation))
            continue;
        held.insert(animation);
        const int total = animation->totalDuration();
        const int loop = animation->duration();
        // A finite total clamps at, so at 1500 on a 400 ms run gives 400. An endless one (total
        // -1) takes at modulo one loop, so 1500 on a 400 ms loop gives 300; a zero-length loop
        // gives 0.
        const int time = total >= 0 ? qMin(at, total) : (loop > 0 ? at % loop : 0);
        animation->pause();
        // Checked again because the pause may have destroyed it.
        if (animation)
            animation->setCurrentTime(time);
    }
    // The pieces that run on a clock of their own.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // These take the same at value, so their frame matches the held animations.
        for (PulsingRainbowFrame *frame : top->findChildren<PulsingRainbowFrame *>())
            frame->setElapsedMs(at);
        for (TitlesWidget *titles : top->findChildren<TitlesWidget *>()) {
            titles->setClockForTesting([at] { return qint64(at); });
            titles->tick();
        }
    }
}

void ScreenshotDriver::writeShot()
{
    // The request's delay is the moment held; the repaint then draws that frame before the grab.
    holdAnimations(m_request.delayMs);
    m_window->repaint();
    // A failed save still goes on to the widget tree, and either failure ends in finish(false).
    bool ok = grabWindow(m_window).save(m_request.path, "PNG");
    if (!ok)
        qWarning().noquote() << "Could not write the screenshot to" << m_request.path;
    if (!m_request.widgetTree.isEmpty()) {
        QSaveFile file(m_request.widgetTree);
        const QByteArray tree = widgetTree(m_window).toUtf8();
        // QSaveFile replaces the target only on commit, so a short write leaves any older tree in
        // place.
        if (!file.open(QIODevice::WriteOnly) || file.write(tree) != tree.size() || !file.commit()) {
            qWarning().noquote() << "Could not write the widget tree to" << m_request.widgetTree;
            ok = false;
        }
    }
    finish(ok);
}

void ScreenshotDriver::finish(bool ok)
{
    // Allows one call of the done callback, whether it comes from a missing dialog or from
    // writeShot.
    if (m_finished)
        return;
    m_finished = true;
    if (m_done)
        m_done(ok);
}
