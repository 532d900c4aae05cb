// A page the window has no way to (the devices page) is opened from outside:
// the command line's --route, and a later start handing its route to the
// launcher that runs.
#include "launcher/app/launch_options.h"
#include "launcher/app/launcher_routes.h"
#include "launcher/app/my_app.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/desktop/single_instance.h"
#include "launcher/custom_code/device_agent_server/device_agent_settings.h"
#include "launcher/quorvin/nav/app_state_notifier.h"
#include "launcher/quorvin/nav/nav.h"
#include "launcher/quorvin/nav/splash_page.h"
#include "tests/support/day_log_folder.h"
#include "tests/support/second_launcher.h"

#include <QLocalSocket>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The pages the router showed, in order.
QStringList pagesShown(const QSignalSpy &spy)
{
    QStringList names;
    for (const QList<QVariant> &args : spy)
        names << args.at(0).toString();
    return names;
}

} // namespace

class TestOpenRoute : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        SplashPage::setImagePathForTesting(QStringLiteral(QV_ASSETS_DIR "/images/LanchScreen.jpg"));
        // The devices page starts the headset server: on a port of the test's own.
        DeviceAgentSettings venue;
        venue.port = freePort();
        QVERIFY(venue.save());
        // A stored zone: the starting page would go on to the versions page.
        DeviceStruct zone;
        zone.setGameZoneCode(QStringLiteral("Z-7"));
        QVAppState::instance()->setDevice(zone);
        QVAppState::instance()->setGameZoneCode(QStringLiteral("Z-7"));
    }

    // Runs first: the process-wide notifier still shows the splash. The page
    // the command line names comes after the splash, in place of the starting
    // page, which is never made (it would leave for the versions page).
    void commandLineRouteLandsAfterTheSplash()
    {
        const LaunchOptions options = readLaunchOptions({"launcher", "--route", "/devicesPage"});
        QCOMPARE(options.route, QStringLiteral("DevicesPage"));
        MyApp window;
        window.setQuitOnClose(false);
        QSignalSpy shown(window.router(), &QVRouter::pageChanged);
        window.openRoute(options.route);
        QVERIFY(qobject_cast<SplashPage *>(window.router()->currentPage()));
        QTRY_COMPARE_WITH_TIMEOUT(window.router()->currentRouteName(), QStringLiteral("DevicesPage"), 5000);
        QVERIFY(!AppStateNotifier::instance()->showSplashImage);
        // The versions page would follow the starting page on the next turns.
        QTest::qWait(0);
        QCOMPARE(pagesShown(shown), QStringList{"DevicesPage"});
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("problem");  // a part of the one problem, or empty
        QTest::addColumn<QString>("webGpu");   // on, off, or empty when not forced
        QTest::newRow("none") << QStringList{} << "" << "" << "";
        QTest::newRow("name") << QStringList{"--route", "DevicesPage"} << "DevicesPage" << "" << "";
        QTest::newRow("path") << QStringList{"--route", "/devicesPage"} << "DevicesPage" << "" << "";
        QTest::newRow("any case, with =") << QStringList{"--route=devicespage"} << "DevicesPage" << "" << "";
        QTest::newRow("one dash") << QStringList{"-route", "GamesPage"} << "GamesPage" << "" << "";
        QTest::newRow("unknown") << QStringList{"--route", "Nowhere"} << ""
                                 << "Unknown route \"Nowhere\"; the known routes are: SupportPage, VersionsPage" << "";
        QTest::newRow("the router's own start") << QStringList{"--route", "_initialize"} << "" << "Unknown route" << "";
        QTest::newRow("no value") << QStringList{"--route"} << "" << "--route needs a page; the known routes are:" << "";
        QTest::newRow("unknown option beside") << QStringList{"--kiosk", "--route", "DevicesPage"} << "DevicesPage"
                                               << "Unknown option \"kiosk\" ignored" << "";
        QTest::newRow("GPU forced on") << QStringList{"--web-gpu", "on", "--route", "GamesPage"} << "GamesPage" << ""
                                       << "on";
        QTest::newRow("GPU forced off") << QStringList{"--web-gpu=off"} << "" << "" << "off";
        QTest::newRow("GPU word unknown") << QStringList{"--route", "DevicesPage", "--web-gpu", "yes"} << "DevicesPage"
                                          << "--web-gpu takes on or off, not \"yes\"" << "";
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, route);
        QFETCH(QString, problem);
        QFETCH(QString, webGpu);
        const LaunchOptions options = readLaunchOptions(QStringList{"launcher"} + arguments);
        QCOMPARE(options.route, route);
        QCOMPARE(options.problems.size(), problem.isEmpty() ? 0 : 1);
        if (!problem.isEmpty()) {
            QVERIFY2(options.problems.first().contains(problem), qPrintable(options.problems.first()));
            if (options.route.isEmpty())
                QVERIFY2(options.problems.first().contains("DevicesPage"), qPrintable(options.problems.first()));
        }
        QCOMPARE(options.webGpu.has_value(), !webGpu.isEmpty());
        if (options.webGpu)
            QCOMPARE(*options.webGpu, webGpu == QLatin1String("on"));
        QVERIFY(options.help.isEmpty());
    }

    // A later start with a route brings the running window to the front on
    // that page; one without leaves the page as it is.
    void laterStartHandsItsRouteOver()
    {
        QTemporaryDir home;
        const QString folder = home.filePath("data/Holvane/Launcher");
        MyApp window;
        window.setQuitOnClose(false);
        SingleInstance first(folder);
        first.setRoutes(openableRouteNames());
        QVERIFY(first.acquire());
        connect(&first, &SingleInstance::activationRequested, &window, &MyApp::bringToFront);
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        QVERIFY(window.router()->currentRouteName() != QLatin1String("DevicesPage"));
        window.hide();

        SingleInstance second(folder);
        QVERIFY(!second.acquire(QStringLiteral("DevicesPage")));
        QTRY_COMPARE(window.router()->currentRouteName(), QStringLiteral("DevicesPage"));
        QVERIFY(window.isVisible());

        const QPointer<QWidget> page = window.router()->currentPage();
        window.hide();
        SingleInstance third(folder);
        QVERIFY(!third.acquire());
        QTRY_COMPARE(asked.count(), 2);
        QCOMPARE(asked.at(1).at(0).toString(), QString());
        QVERIFY(window.isVisible());
        QVERIFY(page && window.router()->currentPage() == page);

        // Asked for the page it shows, the window keeps it as it is.
        SingleInstance fourth(folder);
        QVERIFY(!fourth.acquire(QStringLiteral("DevicesPage")));
        QTRY_COMPARE(asked.count(), 3);
        QCOMPARE(asked.at(2).at(0).toString(), QStringLiteral("DevicesPage"));
        QVERIFY(page && window.router()->currentPage() == page);
    }

    // What reaches the guard is outside text even from this user: only a
    // known route name is taken, in one short line; the window is asked for
    // in any case, and what was refused gets a day-log line.
    void requestsOtherThanAKnownRouteAreIgnored_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("keepOpen");
        QTest::addColumn<int>("requestMs");  // the time a later start has to say it
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("logLines");
        QTest::newRow("known route") << QByteArray("show DevicesPage\n") << false << 60000 << "DevicesPage" << 0;
        QTest::newRow("plain show") << QByteArray("show\n") << false << 60000 << "" << 0;
        QTest::newRow("nothing, closed") << QByteArray() << false << 60000 << "" << 0;
        QTest::newRow("unknown route") << QByteArray("show Nowhere\n") << false << 60000 << "" << 1;
        QTest::newRow("not the route's own case") << QByteArray("show devicespage\n") << false << 60000 << "" << 1;
        QTest::newRow("a path") << QByteArray("show /devicesPage\n") << false << 60000 << "" << 1;
        QTest::newRow("no line end") << QByteArray("show DevicesPage") << false << 60000 << "" << 1;
        QTest::newRow("another word") << QByteArray("open DevicesPage\n") << false << 60000 << "" << 1;
        QTest::newRow("carriage return") << QByteArray("show DevicesPage\r\n") << false << 60000 << "" << 1;
        QTest::newRow("long, kept open") << QByteArray("show " + QByteArray(10000, 'D')) << true << 60000 << "" << 1;
        QTest::newRow("route after a long line")
            << QByteArray(300, 'x') + "\nshow DevicesPage\n" << true << 60000 << "" << 1;
        QTest::newRow("silent, kept open") << QByteArray() << true << 300 << "" << 0;
    }
    void requestsOtherThanAKnownRouteAreIgnored()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, keepOpen);
        QFETCH(int, requestMs);
        QFETCH(QString, route);
        QFETCH(int, logLines);
        testsupport::DayLogFolder dayLog;
        // A long time: what is answered is answered by what came, not by the clock.
        SingleInstance::requestTime = std::chrono::milliseconds(requestMs);
        const auto restore = qScopeGuard([] { SingleInstance::requestTime = std::chrono::milliseconds(2000); });
        QTemporaryDir home;
        SingleInstance first(home.filePath("data/Holvane/Launcher"));
        first.setRoutes(openableRouteNames());
        QVERIFY(first.acquire());
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        QLocalSocket peer;
        peer.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        peer.connectToServer(first.name());
        QVERIFY(peer.waitForConnected(5000));
        peer.write(request);
        // Unchecked: the guard may hang up before the rest of a long one is taken.
        if (!request.isEmpty())
            peer.waitForBytesWritten(5000);
        if (!keepOpen)
            peer.disconnectFromServer();
        QVERIFY(asked.wait(5000));
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().first().toString(), route);
        // The guard hangs up once it has what it reads.
        QTRY_COMPARE(peer.state(), QLocalSocket::UnconnectedState);
        const QStringList lines = dayLog.lines().filter("does not know");
        QCOMPARE(lines.size(), logLines);
        for (const QString &line : lines)
            QVERIFY2(line.size() < 400, qPrintable(line));
    }

    // The shipped program: its command line reaches the running launcher,
    // and an unknown route is a console error naming the known ones.
    void launcherHandsItsCommandLineOver_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QStringList>("printed");
        QTest::newRow("path") << QStringList{"--route", "/devicesPage"} << "DevicesPage"
                              << QStringList{"already running", "on DevicesPage"};
        QTest::newRow("unknown") << QStringList{"--route", "Devices"} << ""
                                 << QStringList{"Unknown route \"Devices\"", "DevicesPage, StartingPage",
                                                "already running"};
        QTest::newRow("Qt's own option beside") << QStringList{"-platform", "offscreen", "--route", "DevicesPage"}
                                                << "DevicesPage" << QStringList{"on DevicesPage"};
    }
    void launcherHandsItsCommandLineOver()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, route);
        QFETCH(QStringList, printed);
        QTemporaryDir home;
        const QString data = home.filePath("data");
        SingleInstance first(QDir(data).filePath("Holvane/Launcher"));
        first.setRoutes(openableRouteNames());
        QVERIFY(first.acquire());
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        const testsupport::LauncherRun second = testsupport::runSecondLauncher(QV_LAUNCHER, home.path(), arguments);
        QVERIFY(second.finished);
        const QString output = second.output;
        QCOMPARE(second.exitCode, 0);
        for (const QString &text : printed)
            QVERIFY2(output.contains(text), qPrintable(output));
        QVERIFY(asked.count() > 0 || asked.wait(5000));
        QCOMPARE(asked.first().first().toString(), route);
    }
};

QTEST_MAIN(TestOpenRoute)
#include "test_open_route.moc"
