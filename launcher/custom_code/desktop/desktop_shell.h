#pragma once
// The start-up steps that tie the launcher into the desktop: error tracking,
// the tray icon, the self-updater, the platform record and the window set-up.
// Each catches and prints its own failures; start-up goes on without the facility.
#include <QString>
#include <functional>

class QWidget;
class AutoUpdater;
class ErrorTracker;
class SystemTray;

// Error tracking with the SentryDSN environment value (empty: off); the PIN,
// read when an event is made, is cut out of every event with the defaults.
void initSentry(std::function<QString()> pinCode);
// The tray icon with "Show", "Hide", "Check updates", "Exit"; none when the
// icon asset is missing or the desktop has no tray.
void initSystemTray();
// The self-updater on SparkleFeedUrl: a background check 2 s after the first
// frame, then every 3600 s.
void initAutoUpdates();
// The product version up to the first "+" (the rest is a build number).
QString getAppVersion();
// Registers the window set-up (minimum and initial size 1024 x 800, centred,
// title "LAUNCHER", then shown) for when the main window exists.
void initializeWindow();

namespace desktop_shell {
// The launcher's main window; set by MyApp. The tray acts on it.
void setMainWindow(QWidget *window);
QWidget *mainWindow();
// Brings the main window to the front (tray "Show", a second start).
void showMainWindow();
// Runs the registered window set-up on `window` once its native window is
// ready; nothing when initializeWindow() was not called.
void runWindowSetup(QWidget *window);
// The window set-up itself.
void setUpWindow(QWidget *window);

QString versionBeforeBuildNumber(const QString &productVersion);

// Where initSystemTray looks for assets/ (default: beside the executable).
void setAssetsDirForTesting(const QString &dir);

// The facilities made by the steps above (null when off or failed).
ErrorTracker *errorTracker();
SystemTray *systemTray();
AutoUpdater *autoUpdater();
} // namespace desktop_shell
