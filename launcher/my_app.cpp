#include "launcher/my_app.h"

#include "launcher/custom_code/actions/desktop_shell.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/quorvin/nav/app_state_notifier.h"
#include "launcher/quorvin/nav/nav.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/sample_dialogs.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDebug>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QSaveFile>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>

namespace {
constexpr int kSplashMs = 1000;

// Calls `ready` once `settled()` was called and a widget of `watched` has
// painted since this was made, or after ten seconds whatever happened.
class FirstPaintWait : public QObject
{
public:
    FirstPaintWait(QWidget *watched, std::function<void()> ready, QObject *parent)
        : QObject(parent), m_ready(std::move(ready))
    {
        watched->installEventFilter(this);
        for (QWidget *child : watched->findChildren<QWidget *>())
            child->installEventFilter(this);
        QTimer::singleShot(10000, this, [this] {
            qWarning().noquote() << "The sample dialog did not paint within ten seconds; grabbing what shows";
            m_settled = m_painted = true;
            finish();
        });
    }
    void settled()
    {
        m_settled = true;
        finish();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // After this paint pass, once it reached the screen.
            QTimer::singleShot(0, this, [this] { finish(); });
        }
        return false;
    }

private:
    void finish()
    {
        if (!m_settled || !m_painted || !m_ready)
            return;
        auto ready = std::move(m_ready);
        m_ready = nullptr;
        deleteLater();
        ready();
    }

    std::function<void()> m_ready;
    bool m_settled = false;
    bool m_painted = false;
};

// One line a shown widget, parents before children:
// depth, class, object name, x, y, width, height (in the window), text,
// "enabled" or "disabled".
void writeWidgetLine(QTextStream &out, const QWidget *w, const QWidget *window, int depth)
{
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
    const bool enabled = button ? button->isButtonEnabled() : w->isEnabled();
    for (QChar &c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    const QPoint at = w->mapTo(window, QPoint(0, 0));
    out << depth << '\t' << w->metaObject()->className() << '\t' << w->objectName() << '\t' << at.x() << '\t'
        << at.y() << '\t' << w->width() << '\t' << w->height() << '\t' << text << '\t' << (enabled ? "enabled" : "disabled")
        << '\n';
    for (QObject *child : w->children()) {
        auto *c = qobject_cast<QWidget *>(child);
        if (c && !c->isWindow() && c->isVisible())
            writeWidgetLine(out, c, window, depth + 1);
    }
}

void writeWidgetTree(const QWidget *window, const QString &path)
{
    QString tree;
    QTextStream out(&tree);
    writeWidgetLine(out, window, window, 0);
    out.flush();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(tree.toUtf8()) < 0 || !file.flush() || !file.commit())
        qWarning().noquote() << "Could not write the widget tree to" << path;
}
} // namespace

MyApp::MyApp(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("MyApp"));
    setWindowTitle(QStringLiteral("LAUNCHER"));
    setMinimumSize(1024, 800);
    resize(1024, 800);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pageHost = new QWidget(this);
    m_pageHost->setObjectName(QStringLiteral("pageHost"));
    layout->addWidget(m_pageHost);

    AppStateNotifier *notifier = AppStateNotifier::instance();
    m_router = createRouter(notifier, m_pageHost, this);
    QPointer<AppStateNotifier> guard(notifier);
    QTimer::singleShot(kSplashMs, this, [guard] {
        if (guard && guard->showSplashImage)
            guard->stopShowingSplashImage();
    });

    m_screenshotPath = qEnvironmentVariable("QV_SCREENSHOT");
    // QV_WIDGET_TREE=<file>: the shown widgets, rewritten whole four times a
    // second, for checks that drive the launcher from outside.
    if (const QString tree = qEnvironmentVariable("QV_WIDGET_TREE"); !tree.isEmpty()) {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, tree] {
            if (isVisible())
                writeWidgetTree(this, tree);
        });
        timer->start(250);
    }
    desktop_shell::setMainWindow(this);
    desktop_shell::runWindowSetup(this);
}

MyApp::~MyApp() = default;

MyApp *MyApp::of(const QWidget *context)
{
    return context ? qobject_cast<MyApp *>(context->window()) : nullptr;
}

void MyApp::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit closed();
    if (m_quitOnClose)
        QCoreApplication::quit();
}

void MyApp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_sized) {
        m_sized = true;
        applyScreenshotSize();
    }
    scheduleScreenshot();
}

// QV_WINDOW_SIZE=<W>x<H>: another window size for screenshots. A size the
// window cannot take is refused aloud, not dropped.
void MyApp::applyScreenshotSize()
{
    const QString wanted = qEnvironmentVariable("QV_WINDOW_SIZE");
    if (wanted.isEmpty())
        return;
    const QStringList parts = wanted.split(u'x');
    bool okWidth = false;
    bool okHeight = false;
    const int w = parts.size() == 2 ? parts.at(0).toInt(&okWidth) : 0;
    const int h = parts.size() == 2 ? parts.at(1).toInt(&okHeight) : 0;
    if (!okWidth || !okHeight) {
        qWarning().noquote() << "QV_WINDOW_SIZE" << wanted << "is not <width>x<height>; the window stays"
                             << QStringLiteral("%1x%2").arg(width()).arg(height());
        return;
    }
    if (w < minimumWidth() || h < minimumHeight()) {
        qWarning().noquote() << "QV_WINDOW_SIZE" << wanted << "is below the window's minimum"
                             << QStringLiteral("%1x%2").arg(minimumWidth()).arg(minimumHeight())
                             << "- the window stays" << QStringLiteral("%1x%2").arg(width()).arg(height());
        return;
    }
    resize(w, h);
    // Centred again, so a window as large as the screen sits wholly on it.
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - QPoint(w / 2, h / 2));
}

// The window as the screen shows it; its own rendering where part of it lies
// off the screen, which a screen grab would show black.
QPixmap MyApp::grabForScreenshot()
{
    QPixmap shot;
    QScreen *s = screen();
    if (s && windowHandle() && s->geometry().contains(frameGeometry()))
        shot = s->grabWindow(winId());
    if (shot.isNull() || shot.size() != size() * devicePixelRatioF())
        shot = grab();
    return shot;
}

// QV_SCREENSHOT=<file.png>: write what the window shows once it has settled
// (QV_SCREENSHOT_DELAY_MS, default 1500, past the splash), then quit.
void MyApp::scheduleScreenshot()
{
    const QString path = m_screenshotPath;
    if (path.isEmpty() || m_screenshotScheduled)
        return;
    m_screenshotScheduled = true;
    bool ok = false;
    int delay = qEnvironmentVariableIntValue("QV_SCREENSHOT_DELAY_MS", &ok);
    if (!ok)
        delay = 1500;
    auto writeShot = [this, path] {
        const bool saved = grabForScreenshot().save(path, "PNG");
        if (!saved)
            qWarning().noquote() << "Could not write the screenshot to" << path;
        QCoreApplication::exit(saved ? 0 : 1);
    };
    const QString dialog = qEnvironmentVariable("QV_SCREENSHOT_DIALOG");
    if (dialog.isEmpty()) {
        QTimer::singleShot(delay, this, writeShot);
        return;
    }
    // QV_SCREENSHOT_DIALOG=<name>: open that sample dialog once the page has
    // settled, then grab a second after it opened, and not before the dialog
    // has painted: an opener that keeps the loop busy would otherwise be
    // grabbed before its first frame.
    const auto opener = sampleDialogs().value(dialog);
    if (!opener) {
        qWarning().noquote() << "No sample dialog named" << dialog << "- known:"
                             << sampleDialogs().keys().join(QStringLiteral(", "));
        QCoreApplication::exit(1);
        return;
    }
    QTimer::singleShot(delay, this, [this, opener, writeShot] {
        const QList<DialogHost *> before = DialogHost::openHosts(this);
        opener(m_pageHost);
        const QList<DialogHost *> after = DialogHost::openHosts(this);
        QWidget *shown = after.isEmpty() || before.contains(after.last()) ? nullptr : after.last()->content();
        QWidget *watched = shown ? shown : m_pageHost;
        auto *wait = new FirstPaintWait(watched, writeShot, this);
        watched->update(); // a sample that changes nothing still paints once
        QTimer::singleShot(1000, wait, [wait] { wait->settled(); });
    });
}
