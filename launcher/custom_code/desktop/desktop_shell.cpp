/*
 * Sets up each desktop facility once at start-up and keeps it in a file-level QPointer, so the
 * accessors at the end return null once that object is deleted or was never made. The tray's
 * actions and the updater reach the window and the updater only through those accessors, at the
 * moment they run, so the order of the init calls and setMainWindow does not matter. Window set-up
 * is a two-step hand-off: initializeWindow raises a pending flag, and runWindowSetup consumes it
 * on a later turn of the event loop.
 */
#include "launcher/custom_code/desktop/desktop_shell.h"

#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/custom_code/desktop/auto_updater.h"
#include "launcher/custom_code/desktop/error_tracker.h"
#include "launcher/custom_code/desktop/system_tray.h"
#include "launcher/custom_code/platform/app_version_platform.h"
#include "launcher/environment_values.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {
// The first background check comes 2000 ms after the updater is made, and scheduled checks follow
// every 3600 s.
constexpr int kFirstCheckDelayMs = 2000;
constexpr int kCheckIntervalSeconds = 3600;
const QString kTrayIconAsset = QStringLiteral("assets/images/favicon.ico");

QPointer<QWidget> g_mainWindow;
QPointer<ErrorTracker> g_errorTracker;
QPointer<SystemTray> g_tray;
QPointer<AutoUpdater> g_updater;
// Raised by initializeWindow and lowered by runWindowSetup, so one initializeWindow call leads to
// at most one set-up.
bool g_windowSetupPending = false;
// Empty means beside the executable; otherwise the parent of the assets folder. For example,
// "/x/assets" is kept as "/x", which gives "/x/assets/images/favicon.ico".
QString g_assetsParent;

QString assetFile(const QString &relative)
{
    const QString base = g_assetsParent.isEmpty() ? QCoreApplication::applicationDirPath() : g_assetsParent;
    return QDir(base).filePath(relative);
}
} // namespace

// Returns without a tracker when the DSN is empty or does not parse, so errorTracker() stays null.
// The PIN callback is called each time an event is made, so a PIN set later is still cut out.
void initSentry(std::function<QString()> pinCode)
{
    const QString dsnText = QVDevEnvironmentValues::instance().sentryDSN.trimmed();
    if (dsnText.isEmpty()) {
        qInfo().noquote() << "Error tracking is off: no SentryDSN";
        return;
    }
    QString error;
    const std::optional<SentryDsn> dsn = SentryDsn::parse(dsnText, &error);
    if (!dsn) {
        qWarning().noquote() << QStringLiteral("Erro ao inicializar o Sentry: ") + error;
        return;
    }
    auto *tracker = new ErrorTracker(*dsn, QStringLiteral("launcher@") + getAppVersion(), qApp);
    tracker->setSecretsProvider([pinCode = std::move(pinCode)] {
        QStringList secrets = ErrorTracker::defaultSecrets();
        if (pinCode)
            secrets << pinCode();
        return secrets;
    });
    // The instance is registered before the fatal handlers go in, since those handlers post only
    // through the registered tracker.
    ErrorTracker::setInstance(tracker);
    tracker->installFatalHandlers();
    g_errorTracker = tracker;
}

void initSystemTray()
{
    const QString path = assetFile(kTrayIconAsset);
    QImageReader reader(path);
    const QImage image = reader.read();
    // When the icon cannot be read, no tray is made and systemTray() stays null.
    if (image.isNull()) {
        qWarning().noquote() << QStringLiteral("Иконка ") + kTrayIconAsset + QStringLiteral(" не найдена: ")
                                    + reader.errorString();
        return;
    }
    SystemTray::Actions actions;
    // Each action looks up its target when clicked, so it works on a window set after this and
    // does nothing once that window is gone.
    actions.show = [] { desktop_shell::showMainWindow(); };
    actions.hide = [] {
        if (QWidget *window = desktop_shell::mainWindow())
            window->hide();
    };
    actions.checkUpdates = [] {
        if (AutoUpdater *updater = desktop_shell::autoUpdater())
            updater->checkForUpdates(false);
        else
            showOkPlatformAlert(QStringLiteral("Check updates"),
                                QStringLiteral("Failed to check updates: the self-updater is not set up"));
    };
    // Closes the main window rather than quitting directly, and quits only when no window is set.
    actions.exit = [] {
        if (QWidget *window = desktop_shell::mainWindow())
            window->close();
        else
            QCoreApplication::quit();
    };
    auto *tray = new SystemTray(QIcon(QPixmap::fromImage(image)), std::move(actions), qApp);
    g_tray = tray;
    // With a tray the window may be hidden; closing a message box then must
    // not end the launcher. The main window's close still does.
    if (tray->icon())
        QApplication::setQuitOnLastWindowClosed(false);
}

void initAutoUpdates()
{
    // The feed URL is read now, but the updater is built only on the first turn of the event loop.
    const QString feedUrl = QVDevEnvironmentValues::instance().sparkleFeedUrl;
    // After the first frame: a zero timer runs once the event loop has drawn.
    QTimer::singleShot(0, qApp, [feedUrl] {
        auto *updater = new AutoUpdater(getAppVersion(), qApp);
        QString error;
        // On a bad URL the updater gets no key, no schedule and no background check.
        if (!updater->setFeedURL(feedUrl, &error)) {
            qWarning().noquote() << QStringLiteral("AutoUpdater initialization failed: ") + error;
            // Kept, so that "Check updates" can still tell the operator why.
            g_updater = updater;
            return;
        }
        updater->setPublicKey(UpdaterSettings::load().publicKey);
        updater->setScheduledCheckInterval(kCheckIntervalSeconds);
        g_updater = updater;
        // The updater is the timer's context, so the check is dropped if the updater is deleted
        // first.
        QTimer::singleShot(kFirstCheckDelayMs, updater, [updater] { updater->checkForUpdates(true); });
    });
}

QString getAppVersion()
{
    // For example, "1.4.2+57" gives "1.4.2"; a version without "+" is kept whole.
    return desktop_shell::versionBeforeBuildNumber(readProductVersion());
}

void initializeWindow()
{
    g_windowSetupPending = true;
    // Without a window yet, only the flag is set; the window's owner calls runWindowSetup later.
    if (g_mainWindow)
        desktop_shell::runWindowSetup(g_mainWindow);
}

namespace desktop_shell {
void setMainWindow(QWidget *window)
{
    g_mainWindow = window;
}

QWidget *mainWindow()
{
    return g_mainWindow;
}

void showMainWindow()
{
    QWidget *window = g_mainWindow;
    if (!window)
        return;
    // showNormal undoes minimising, show undoes hiding, and raise with activateWindow bring the
    // window to the front.
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

void runWindowSetup(QWidget *window)
{
    if (!g_windowSetupPending || !window)
        return;
    g_windowSetupPending = false;
    QPointer<QWidget> guard(window);
    // The native window is ready on the next turn of the loop.
    QTimer::singleShot(0, window, [guard] {
        if (guard)
            setUpWindow(guard);
    });
}

void setUpWindow(QWidget *window)
{
    window->setMinimumSize(1024, 800);
    window->resize(1024, 800);
    if (QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // Centres the window on the available area. For example, a 1920x1080 area has its centre
        // at (959, 539); minus (512, 400) that gives (447, 139).
        window->move(available.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    window->setWindowTitle(QStringLiteral("LAUNCHER"));
    window->show();
}

QString versionBeforeBuildNumber(const QString &productVersion)
{
    return productVersion.section(QLatin1Char('+'), 0, 0).trimmed();
}

void setAssetsDirForTesting(const QString &dir)
{
    // `dir` is the assets folder itself; asset paths start with "assets/".
    g_assetsParent = dir.isEmpty() ? QString() : QFileInfo(dir).absolutePath();
}

ErrorTracker *errorTracker()
{
    return g_errorTracker;
}

SystemTray *systemTray()
{
    return g_tray;
}

AutoUpdater *autoUpdater()
{
    return g_updater;
}
} // namespace desktop_shell
