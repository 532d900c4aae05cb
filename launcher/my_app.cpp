/*
 * The frameless main window hosts the router's pages, ends the splash after one second and
 * supports screenshot runs driven by environment variables. showEvent applies an optional window
 * size and schedules one screenshot. The screenshot timer may first open a named sample dialog,
 * then grabs the window, writes a PNG and exits with 0 or 1.
 */
#include "launcher/my_app.h"

#include "launcher/custom_code/actions/desktop_shell.h"
#include "launcher/quorvin/nav/app_state_notifier.h"
#include "launcher/quorvin/nav/nav.h"
#include "launcher/sample_dialogs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {
constexpr int kSplashMs = 1000;
}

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
    // The QPointer skips the call if the notifier is destroyed within the second, and the flag
    // check skips a splash that is already stopped.
    QPointer<AppStateNotifier> guard(notifier);
    QTimer::singleShot(kSplashMs, this, [guard] {
        if (guard && guard->showSplashImage)
            guard->stopShowingSplashImage();
    });

    m_screenshotPath = qEnvironmentVariable("QV_SCREENSHOT");
    desktop_shell::setMainWindow(this);
    desktop_shell::runWindowSetup(this);
}

MyApp::~MyApp() = default;

MyApp *MyApp::of(const QWidget *context)
{
    // Returns the top-level window of any widget inside it. It returns null for a null context or
    // when that window is not a MyApp.
    return context ? qobject_cast<MyApp *>(context->window()) : nullptr;
}

void MyApp::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit closed();
    // When m_quitOnClose is false, the event loop keeps running after the window closes.
    if (m_quitOnClose)
        QCoreApplication::quit();
}

void MyApp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // QV_WINDOW_SIZE=<W>x<H>: another window size for screenshots.
    if (const QStringList size = qEnvironmentVariable("QV_WINDOW_SIZE").split(u'x'); size.size() == 2 && !m_sized) {
        m_sized = true;
        const int w = size.at(0).toInt();
        const int h = size.at(1).toInt();
        if (w >= minimumWidth() && h >= minimumHeight())
            resize(w, h);
    }
    scheduleScreenshot();
}

// QV_SCREENSHOT=<file.png>: write what the window shows once it has settled
// (QV_SCREENSHOT_DELAY_MS, default 1500, past the splash), then quit.
void MyApp::scheduleScreenshot()
{
    const QString path = m_screenshotPath;
    // The flag keeps later show events from starting a second timer.
    if (path.isEmpty() || m_screenshotScheduled)
        return;
    m_screenshotScheduled = true;
    bool ok = false;
    int delay = qEnvironmentVariableIntValue("QV_SCREENSHOT_DELAY_MS", &ok);
    if (!ok)
        delay = 1500;
    const QString dialog = qEnvironmentVariable("QV_SCREENSHOT_DIALOG");
    if (!dialog.isEmpty()) {
        // QV_SCREENSHOT_DIALOG=<name>: open that sample dialog once the page
        // has settled, then grab a second later.
        const auto opener = sampleDialogs().value(dialog);
        if (!opener) {
            qWarning().noquote() << "No sample dialog named" << dialog << "- known:"
                                 << sampleDialogs().keys().join(QStringLiteral(", "));
            QCoreApplication::exit(1);
            return;
        }
        QTimer::singleShot(delay, this, [this, opener] { opener(m_pageHost); });
        // With the default delay, the dialog opens at 1.5 s and the grab is taken at 2.5 s.
        delay += 1000;
    }
    QTimer::singleShot(delay, this, [this, path] {
        QPixmap shot;
        if (QScreen *screen = this->screen(); screen && windowHandle())
            shot = screen->grabWindow(winId());
        // A native grab that failed or has the wrong pixel size is replaced by the widget
        // rendering itself. For example, 1024 x 800 at ratio 2 must measure 2048 x 1600.
        if (shot.isNull() || shot.size() != size() * devicePixelRatioF())
            shot = grab();
        const bool saved = shot.save(path, "PNG");
        if (!saved)
            qWarning().noquote() << "Could not write the screenshot to" << path;
        QCoreApplication::exit(saved ? 0 : 1);
    });
}
