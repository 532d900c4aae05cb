#include "launcher/app/launch_options.h"
#include "launcher/app/launcher_routes.h"
#include "launcher/app/my_app.h"
#include "launcher/app/start_up.h"
#include "launcher/app/web_engine_sandbox.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/desktop/single_instance.h"
#include "launcher/custom_code/desktop/desktop_shell.h"
#include "launcher/custom_code/platform/root_user.h"
#include "launcher/custom_code/widgets/snack_bar.h"
#include "launcher/quorvin/nav/splash_page.h"

#include <QApplication>
#include <QDebug>
#include <QPointer>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>

// Start-up: every step finishes before the next begins, and only then is the
// first screen shown; the PC's identity and the splash picture alone are made
// meanwhile on workers, and the fonts are registered and the web engine
// started once the splash is on screen.
int main(int argc, char **argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Holvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
    // --help needs no display: it is answered before the window's
    // application object, which would need one, is made.
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    if (!readLaunchOptions(rawArguments).help.isEmpty()) {
        QCoreApplication console(argc, argv);
        std::fputs(qPrintable(readLaunchOptions(QCoreApplication::arguments()).help), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    const LaunchOptions options = readLaunchOptions(QCoreApplication::arguments());
    // Before the first worker starts: the engine reads it from the environment.
    const QString sandboxNotice = leaveWebSandboxForRoot(runsAsRoot());

    // Before anything is read or written: a second launcher on this PC would
    // share the store and the headsets' port. It shows the first one (on the
    // page asked for) and leaves.
    SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    instance.setRoutes(openableRouteNames());
    if (!instance.acquire(options.route)) {
        for (const QString &problem : options.problems)
            qWarning().noquote() << problem;
        qInfo().noquote() << (options.route.isEmpty()
                                  ? QStringLiteral("The launcher is already running; its window was asked to come to the front.")
                                  : QStringLiteral("The launcher is already running; its window was asked to come to the "
                                                   "front on %1.").arg(options.route));
        return 0;
    }
    // A later start may ask before the window is made: its page is then the first one.
    QPointer<MyApp> window;
    QString firstRoute = options.route;
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, [&window, &firstRoute](const QString &route) {
        if (window)
            window->bringToFront(route);
        else if (!route.isEmpty())
            firstRoute = route;
    });
    SplashPage::preload();
    // Before the window: it is made with the surface the web views will need.
    startWebGraphics(options.webGpu);

    startServices();
    if (!instance.notice().isEmpty())
        logMessage(instance.notice());
    if (!sandboxNotice.isEmpty())
        logMessage(sandboxNotice);
    // On the console too.
    for (const QString &problem : options.problems)
        logMessage(problem);
    startLook();

    // The root screen shows the splash for one second, then the starting page
    // or the page the command line named.
    MyApp root;
    window = &root;
    if (!firstRoute.isEmpty())
        root.openRoute(firstRoute);
    root.runAfterFirstFrame([] {
        startFonts();
        startWebEngine();
    });
    snack_bar::setMainWindow(&root);
    return app.exec();
}
