#include "launcher/app/my_app.h"
#include "launcher/app/start_up.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/desktop/single_instance.h"
#include "launcher/custom_code/desktop/desktop_shell.h"
#include "launcher/custom_code/widgets/snack_bar.h"
#include "launcher/quorvin/nav/splash_page.h"

#include <QApplication>
#include <QDebug>
#include <QStandardPaths>

// Start-up: every step finishes before the next begins, and only then is the
// first screen shown; the PC's identity and the splash picture alone are made
// meanwhile on workers, and the fonts are registered and the web engine
// started once the splash is on screen.
int main(int argc, char **argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Holvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
    QApplication app(argc, argv);

    // Before anything is read or written: a second launcher on this PC would
    // share the store and the headsets' port. It shows the first one and leaves.
    SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (!instance.acquire()) {
        qInfo().noquote() << "The launcher is already running; its window was asked to come to the front.";
        return 0;
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, [] { desktop_shell::showMainWindow(); });
    SplashPage::preload();

    startServices();
    if (!instance.notice().isEmpty())
        logMessage(instance.notice());
    startLook();

    // The root screen shows the splash for one second, then the starting page.
    MyApp root;
    root.runAfterFirstFrame([] {
        startFonts();
        startWebEngine();
    });
    snack_bar::setMainWindow(&root);
    return app.exec();
}
