#include "launcher/app_state.h"
#include "launcher/custom_code/desktop/desktop_shell.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/custom_code/desktop/appcast.h"
#include "launcher/custom_code/desktop/auto_updater.h"
#include "launcher/custom_code/desktop/error_tracker.h"
#include "launcher/custom_code/desktop/system_tray.h"
#include "launcher/custom_code/widgets/window_drag_area.h"
#include "launcher/custom_code/widgets/windows_buttons_bar.h"
#include "launcher/environment_values.h"
#include "launcher/app/my_app.h"
#include "launcher/app/start_up.h"
#include "launcher/quorvin/nav/app_state_notifier.h"
#include "qv_commons/api_manager.h"
#include "tests/support/fake_backend.h"
#include "tests/support/file_server.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QMutex>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <sodium.h>

using testsupport::FakeBackend;
using testsupport::FakeReply;

namespace {
QByteArray appcastWith(const QString &version, const QString &signature = QString())
{
    // %1 is the newest version, %2 its signature.
    QFile file(QStringLiteral(QV_TEST_DATA_DIR "/appcast_template.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll())
        .arg(version, signature)
        .toUtf8();
}

// An installer, the base64 signature of its bytes and the key that signed them.
struct SignedInstaller
{
    QByteArray bytes;
    QString signature;
    QString key;
};

SignedInstaller signedInstaller(qsizetype size)
{
    SignedInstaller installer;
    installer.bytes.resize(size);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(installer.bytes.data()), size / 4);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    if (sodium_init() < 0 || crypto_sign_keypair(publicKey, secretKey) != 0)
        return {};
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(installer.bytes.constData()),
                         installer.bytes.size(), secretKey);
    installer.signature = QString::fromLatin1(QByteArray(reinterpret_cast<char *>(signature), crypto_sign_BYTES).toBase64());
    installer.key = QString::fromLatin1(QByteArray(reinterpret_cast<char *>(publicKey), crypto_sign_PUBLICKEYBYTES).toBase64());
    return installer;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// A tracker on a thread of its own, so that it answers while the test's
// thread waits: "/api/42/store/" takes each event, any other path never answers.
class ThreadedTracker
{
public:
    ThreadedTracker()
    {
        m_thread.start();
        QMetaObject::invokeMethod(&m_server, [this] {
            m_server.listen(QHostAddress::LocalHost);
            m_port = m_server.serverPort();
            QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
                while (QTcpSocket *socket = m_server.nextPendingConnection())
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            });
        }, Qt::BlockingQueuedConnection);
    }
    ~ThreadedTracker()
    {
        QMetaObject::invokeMethod(&m_server, [this] { m_server.close(); qDeleteAll(m_server.children()); },
                                  Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString base() const { return QStringLiteral("http://key@127.0.0.1:%1").arg(m_port); }
    QList<QByteArray> bodies() const
    {
        QMutexLocker lock(&m_mutex);
        return m_bodies;
    }

private:
    struct Moved
    {
        Moved(QTcpServer *server, QThread *thread) { server->moveToThread(thread); }
    };
    void read(QTcpSocket *socket)
    {
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        const qsizetype headEnd = pending.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QRegularExpressionMatch length =
            QRegularExpression("(?i)content-length: *(\\d+)").match(QString::fromLatin1(pending.left(headEnd)));
        if (pending.size() < headEnd + 4 + length.captured(1).toLongLong())
            return;
        if (!pending.startsWith("POST /api/42/store/ "))
            return;  // never answered
        {
            QMutexLocker lock(&m_mutex);
            m_bodies << pending.mid(headEnd + 4);
        }
        m_pending.remove(socket);
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 8\r\n\r\n{\"id\":1}");
    }

    QThread m_thread;
    QTcpServer m_server;
    Moved m_moved{&m_server, &m_thread};
    quint16 m_port = 0;
    QHash<QTcpSocket *, QByteArray> m_pending;
    mutable QMutex m_mutex;
    QList<QByteArray> m_bodies;
};
} // namespace

class DesktopShellTest : public QObject
{
    Q_OBJECT
private slots:
    void trayMenuEntriesAndActions()
    {
        QStringList ran;
        SystemTray::Actions actions{[&] { ran << "show"; }, [&] { ran << "hide"; }, [&] { ran << "check"; },
                                    [&] { ran << "exit"; }};
        SystemTray tray(QIcon(QStringLiteral(QV_ASSETS_DIR "/images/favicon.ico")), actions);
        QStringList entries;
        for (QAction *action : tray.menu()->actions()) {
            entries << action->text();
            QVERIFY(action->isEnabled());
        }
        QCOMPARE(entries, QStringList({"Show", "Hide", "Check updates", "Exit"}));
        for (const QString &entry : entries)
            tray.action(entry)->trigger();
        QCOMPARE(ran, QStringList({"show", "hide", "check", "exit"}));
        // A left click shows the window; other events only print.
        ran.clear();
        tray.handleActivation(QSystemTrayIcon::Trigger);
        tray.handleActivation(QSystemTrayIcon::DoubleClick);
        QCOMPARE(ran, QStringList({"show"}));
        QCOMPARE(SystemTray::eventName(QSystemTrayIcon::Context), QStringLiteral("right-click"));
        // Where the desktop has a tray the icon carries the menu; without one there is no icon.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QCOMPARE(tray.icon()->contextMenu(), tray.menu());
        else
            QVERIFY(!tray.icon());
    }

    void trayDrivesTheMainWindow()
    {
        desktop_shell::setAssetsDirForTesting(QStringLiteral(QV_ASSETS_DIR));
        initSystemTray();
        SystemTray *tray = desktop_shell::systemTray();
        QVERIFY(tray);
        MyApp window;
        window.setQuitOnClose(false);
        window.show();
        tray->action("Hide")->trigger();
        QVERIFY(!window.isVisible());
        tray->handleActivation(QSystemTrayIcon::Trigger);
        QVERIFY(window.isVisible());
        QSignalSpy closed(&window, &MyApp::closed);
        tray->action("Exit")->trigger();
        QCOMPARE(closed.count(), 1);
        delete tray;

        // A missing icon asset: no tray, start-up goes on.
        desktop_shell::setAssetsDirForTesting(QDir::temp().filePath("no-such-assets"));
        initSystemTray();
        QVERIFY(!desktop_shell::systemTray());
        desktop_shell::setAssetsDirForTesting({});
    }

    void appVersion_data()
    {
        QTest::addColumn<QString>("productVersion");
        QTest::addColumn<QString>("appVersion");
        QTest::newRow("build number") << "2.4.1+57" << "2.4.1";
        QTest::newRow("plain") << "1.0.0" << "1.0.0";
        QTest::newRow("none") << "" << "";
        QTest::newRow("two plus") << "3.0+a+b" << "3.0";
    }
    void appVersion()
    {
        QFETCH(QString, productVersion);
        QFETCH(QString, appVersion);
        QCOMPARE(desktop_shell::versionBeforeBuildNumber(productVersion), appVersion);
    }

    void platformRecordedWithoutNotifying()
    {
        QVAppState *state = QVAppState::instance();
        QSignalSpy changed(state, &QVAppState::changed);
        initPlatform();
        QCOMPARE(state->platformIndex, 1);
        QCOMPARE(state->appVersion, QStringLiteral(LAUNCHER_VERSION));
        QCOMPARE(changed.count(), 0);
    }

    void windowSetUpWhenReady()
    {
        initializeWindow();
        MyApp window;
        window.setQuitOnClose(false);
        QVERIFY(!window.isVisible());
        QTRY_VERIFY(window.isVisible());
        QCOMPARE(window.size(), QSize(1024, 800));
        QCOMPARE(window.minimumSize(), QSize(1024, 800));
        QCOMPARE(window.windowTitle(), QStringLiteral("LAUNCHER"));
        const QRect available = window.screen()->availableGeometry();
        QVERIFY(qAbs(window.geometry().center().x() - available.center().x()) <= 1);
    }

    void titleBarFollowsWindowState()
    {
        QWidget window;
        auto *bar = new WindowsButtonsBar(QColor::fromRgba(0xFFE81134), std::nullopt, &window);
        window.resize(1024, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(bar->maximizeOrRestoreButton()->kind(), WindowButton::Kind::Maximize);
        bar->maximizeOrRestoreButton()->click();
        QTRY_VERIFY(window.isMaximized());
        QCOMPARE(bar->maximizeOrRestoreButton()->kind(), WindowButton::Kind::Restore);
        bar->maximizeOrRestoreButton()->click();
        QTRY_VERIFY(!window.isMaximized());
        QCOMPARE(bar->maximizeOrRestoreButton()->kind(), WindowButton::Kind::Maximize);
        // A double-click on the drag area goes through the window itself; the icon still follows.
        QTest::mouseDClick(bar->dragArea(), Qt::LeftButton);
        QTRY_VERIFY(window.isMaximized());
        QTRY_COMPARE(bar->maximizeOrRestoreButton()->kind(), WindowButton::Kind::Restore);
        window.showNormal();
        QTRY_COMPARE(bar->maximizeOrRestoreButton()->kind(), WindowButton::Kind::Maximize);
        bar->minimizeButton()->click();
        QTRY_VERIFY(window.isMinimized());
    }

    void titleBarHoverColours()
    {
        WindowsButtonsBar bar(QColor::fromRgba(0xFFE81134));
        const QColor accent = QColor::fromRgba(0xFFE81134);
        for (WindowButton *button : {bar.minimizeButton(), bar.closeButton()}) {
            QCOMPARE(button->currentBackground().alpha(), 0);
            QCOMPARE(button->currentIconColor(), accent);
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(button, &enter);
            QCOMPARE(button->currentIconColor(), QColor(Qt::white));
        }
        QCOMPARE(bar.closeButton()->currentBackground(), accent);
        const QColor faint = bar.minimizeButton()->currentBackground();
        QCOMPARE(faint.rgb(), QColor(Qt::white).rgb());
        QVERIFY(qAbs(faint.alphaF() - 0.1) < 0.01);
        QVERIFY(!bar.backgroundColor());
    }

    void closeButtonClosesTheWindow()
    {
        MyApp window;
        window.setQuitOnClose(false);
        window.show();
        auto *bar = window.findChild<WindowsButtonsBar *>();
        if (!bar) {
            // Still on the splash: go to a page that has the bar.
            AppStateNotifier::instance()->stopShowingSplashImage();
            bar = window.findChild<WindowsButtonsBar *>();
        }
        QVERIFY(bar);
        QSignalSpy closed(&window, &MyApp::closed);
        bar->closeButton()->click();
        QCOMPARE(closed.count(), 1);
    }

    void updaterAgainstLocalAppcast_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("expected");
        using S = UpdateCheckResult::Status;
        QTest::newRow("newer") << appcastWith("1.2.0") << 200 << int(S::UpdateAvailable);
        QTest::newRow("same") << appcastWith("1.0.0") << 200 << int(S::UpToDate);
        QTest::newRow("same, shorter") << appcastWith("1.0") << 200 << int(S::UpToDate);
        QTest::newRow("older") << appcastWith("0.9.9") << 200 << int(S::UpToDate);
        QTest::newRow("malformed") << QByteArray("<rss><channel><item>") << 200 << int(S::Failed);
        QTest::newRow("not rss") << QByteArray("{\"version\": \"2.0\"}") << 200 << int(S::Failed);
        QTest::newRow("no items") << QByteArray("<rss><channel></channel></rss>") << 200 << int(S::Failed);
        QTest::newRow("http error") << QByteArray("gone") << 404 << int(S::Failed);
    }
    void updaterAgainstLocalAppcast()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, expected);
        FakeBackend feed;
        QVERIFY(feed.start());
        feed.setReply("/appcast.xml", FakeReply::text(body, status, "application/rss+xml"));
        AutoUpdater updater(QStringLiteral("1.0.0"));
        QVERIFY(updater.setFeedURL(feed.baseUrl() + "/appcast.xml"));
        QList<UpdateCheckResult> reported;
        updater.setReporter([&](const UpdateCheckResult &result) { reported << result; });
        QSignalSpy finished(&updater, &AutoUpdater::checkFinished);

        updater.checkForUpdates(true);
        QVERIFY(finished.wait(5000));
        QVERIFY(reported.isEmpty()); // a background check tells nobody

        updater.checkForUpdates(false);
        QVERIFY(finished.wait(5000));
        QCOMPARE(reported.size(), 1);
        QCOMPARE(int(reported.first().status), expected);
        if (expected == int(UpdateCheckResult::Status::UpdateAvailable)) {
            QCOMPARE(reported.first().newest->version, QStringLiteral("1.2.0"));
            QCOMPARE(reported.first().newest->url.toString(), QStringLiteral("https://example.invalid/launcher-1.2.0.exe"));
        }
        if (expected == int(UpdateCheckResult::Status::Failed))
            QVERIFY(!reported.first().error.isEmpty());
    }

    // The feed is read with the backend calls' cap: a bigger appcast fails
    // with a reason however it is framed, one just under the cap is read.
    void updaterFeedCapped_data()
    {
        QTest::addColumn<qsizetype>("padding");
        QTest::addColumn<int>("framing");
        QTest::addColumn<bool>("endless");
        const qsizetype cap = ApiManager::defaultBodyLimit;
        using F = FakeReply::Framing;
        QTest::newRow("under the cap") << cap - 4096 << int(F::Sized) << false;
        QTest::newRow("past the cap, sized") << cap << int(F::Sized) << false;
        QTest::newRow("past the cap, chunked") << cap << int(F::Chunked) << false;
        QTest::newRow("past the cap, until close") << cap << int(F::UntilClose) << false;
        QTest::newRow("past the cap, never ends") << cap << int(F::Chunked) << true;
    }
    void updaterFeedCapped()
    {
        QFETCH(qsizetype, padding);
        QFETCH(int, framing);
        QFETCH(bool, endless);
        // A good appcast but for its size: only the cap can make it fail.
        QByteArray body = appcastWith("1.2.0");
        body.insert(body.indexOf("<rss"), "<!--" + QByteArray(padding, 'x') + "-->\n");
        FakeReply reply = FakeReply::text(body, 200, "application/rss+xml");
        reply.framing = FakeReply::Framing(framing);
        reply.endless = endless;
        FakeBackend feed;
        QVERIFY(feed.start());
        feed.setReply("/appcast.xml", reply);
        AutoUpdater updater(QStringLiteral("1.0.0"));
        QVERIFY(updater.setFeedURL(feed.baseUrl() + "/appcast.xml"));
        QSignalSpy finished(&updater, &AutoUpdater::checkFinished);
        updater.checkForUpdates(true);
        QVERIFY(finished.wait(10000));
        const auto result = finished.first().first().value<UpdateCheckResult>();
        if (body.size() <= ApiManager::defaultBodyLimit) {
            QCOMPARE(int(result.status), int(UpdateCheckResult::Status::UpdateAvailable));
            return;
        }
        QCOMPARE(int(result.status), int(UpdateCheckResult::Status::Failed));
        QCOMPARE(result.error, QStringLiteral("The answer to the update feed is larger than 4 MiB"));
    }

    // A feed nested 200,000 deep (about 1.4 MB) is read on a worker: the UI
    // thread answers while it is read, and the verdict is the same as ever.
    void nestedFeedReadOffTheUiThread_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("expected");
        const int depth = 200000;
        const QByteArray nested = QByteArray("<x>").repeated(depth) + QByteArray("</x>").repeated(depth);
        QByteArray withItem = appcastWith("1.2.0");
        withItem.insert(withItem.indexOf("<item>"), nested);
        QByteArray noItem = "<rss><channel>" + nested + "</channel></rss>";
        QByteArray unclosed = "<rss><channel>" + QByteArray("<x>").repeated(depth) + "</channel></rss>";
        using S = UpdateCheckResult::Status;
        QTest::newRow("nested, with an item") << withItem << int(S::UpdateAvailable);
        QTest::newRow("nested, no item") << noItem << int(S::Failed);
        QTest::newRow("nested, unclosed") << unclosed << int(S::Failed);
    }
    void nestedFeedReadOffTheUiThread()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, expected);
        FakeBackend feed;
        QVERIFY(feed.start());
        feed.setReply("/appcast.xml", FakeReply::text(body, 200, "application/rss+xml"));
        std::atomic<QThread *> readOn{nullptr};
        std::atomic<bool> uiAnswered{false};
        AutoUpdater::setFeedParseObserverForTesting([&] {
            readOn = QThread::currentThread();
            // Only a UI thread that is free runs this while the feed waits for it.
            auto turned = std::make_shared<QSemaphore>();
            QMetaObject::invokeMethod(qApp, [turned] { turned->release(); }, Qt::QueuedConnection);
            uiAnswered = turned->tryAcquire(1, 10000);
        });
        const auto observerOff = qScopeGuard([] { AutoUpdater::setFeedParseObserverForTesting({}); });
        AutoUpdater updater(QStringLiteral("1.0.0"));
        QVERIFY(updater.setFeedURL(feed.baseUrl() + "/appcast.xml"));
        QSignalSpy finished(&updater, &AutoUpdater::checkFinished);
        updater.checkForUpdates(true);
        QVERIFY(finished.wait(30000));
        QVERIFY(readOn.load() != nullptr);
        QVERIFY(readOn.load() != QThread::currentThread());
        QVERIFY(uiAnswered.load());
        const auto result = finished.first().first().value<UpdateCheckResult>();
        QVERIFY2(int(result.status) == expected, qPrintable(result.error));
        if (expected == int(UpdateCheckResult::Status::UpdateAvailable))
            QCOMPARE(result.newest->version, QStringLiteral("1.2.0"));
        else
            QVERIFY(!result.error.isEmpty());
    }

    void updaterUnreachableAndReportedThroughAlert()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        AutoUpdater updater(QStringLiteral("1.0.0"));
        QVERIFY(updater.setFeedURL(QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(port)));
        QStringList alerts;
        setPlatformAlertResponder([&](PlatformAlertKind kind, const QString &title, const QString &text) {
            alerts << QStringLiteral("%1|%2|%3").arg(int(kind)).arg(title, text);
            return PlatformAlertAnswer::Ok;
        });
        QSignalSpy finished(&updater, &AutoUpdater::checkFinished);
        updater.checkForUpdates(false);
        QVERIFY(finished.wait(5000));
        setPlatformAlertResponder({});
        QCOMPARE(alerts.size(), 1);
        QVERIFY(alerts.first().startsWith(QStringLiteral("0|Check updates|Failed to check updates: ")));

        QString error;
        QVERIFY(!updater.setFeedURL(QString(), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!updater.setFeedURL(QStringLiteral("file:///etc/passwd"), &error));
        // The one web-address rule: a host is needed.
        QVERIFY(!updater.setFeedURL(QStringLiteral("http:///appcast.xml"), &error));
        QVERIFY(updater.setFeedURL(QStringLiteral("HTTP://127.0.0.1:1/appcast.xml"), &error));
    }

    // The installer against a file server on 127.0.0.1, into a folder with a
    // non-ASCII name: only a whole, signed answer from the listed origin, no
    // larger than the feed says, is handed on, and nothing else is left.
    void updateDownload_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("listed");  // the item's length; 0: none given
        QTest::addColumn<bool>("signedRight");
        QTest::addColumn<QString>("error");  // empty: the verified installer
        const qint64 size = 300 * 1024;
        QTest::newRow("listed length") << "/launcher-2.0.exe" << size << true << QString();
        QTest::newRow("no length listed") << "/launcher-2.0.exe" << qint64(0) << true << QString();
        QTest::newRow("more than listed") << "/launcher-2.0.exe" << size - 1 << true
                                          << "The answer to the launcher update is larger than 307199 bytes";
        QTest::newRow("signed for other bytes") << "/launcher-2.0.exe" << size << false
                                                << "the update's signature does not match";
        QTest::newRow("moved to another origin") << "/away.exe" << size << true
                                                 << "refused a redirect to another address";
        QTest::newRow("moved within the origin") << "/moved.exe" << size << true << QString();
        QTest::newRow("not there") << "/missing.exe" << size << true << "Bad response: 404";
    }

    void updateDownload()
    {
        QFETCH(QString, path);
        QFETCH(qint64, listed);
        QFETCH(bool, signedRight);
        QFETCH(QString, error);
        const SignedInstaller installer = signedInstaller(300 * 1024);
        QVERIFY(!installer.key.isEmpty());
        testsupport::FileServer server, other;
        QVERIFY(server.start() && other.start());
        server.setBody("/launcher-2.0.exe", installer.bytes);
        other.setBody("/launcher-2.0.exe", installer.bytes);
        server.setRedirect("/away.exe", other.baseUrl() + "/launcher-2.0.exe");
        server.setRedirect("/moved.exe", server.baseUrl() + "/launcher-2.0.exe");
        server.setBody("/missing.exe", {}, 404);
        QTemporaryDir temp;
        const QString folder = temp.filePath(QStringLiteral("обновления"));
        QVERIFY(QDir().mkpath(folder));

        AppcastItem item;
        item.version = QStringLiteral("2.0");
        item.url = QUrl(server.baseUrl() + path);
        item.length = listed;
        item.edSignature = signedRight ? installer.signature : signedInstaller(16).signature;
        QNetworkAccessManager network;
        UpdateDownload download(&network, item, installer.key, folder);
        download.setAutoDelete(false);
        QList<UpdateDownloadResult> results;
        connect(&download, &UpdateDownload::finished, this, [&](const UpdateDownloadResult &r) { results << r; });
        QList<std::pair<qint64, qint64>> progress;
        connect(&download, &UpdateDownload::progressChanged, this,
                [&](const UpdateDownloadProgress &p) { progress.append({p.received, p.total}); });
        download.start();
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 20000);
        const UpdateDownloadResult result = results.first();
        if (!error.isEmpty()) {
            QVERIFY2(result.error.contains(error), qPrintable(result.error));
            QCOMPARE(filesIn(folder), QStringList());
            QCOMPARE(other.requestCount("/launcher-2.0.exe"), 0);
            return;
        }
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(QFileInfo(result.installerPath).dir().path(), folder);
        QFile file(result.installerPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), installer.bytes);
        QCOMPARE(filesIn(folder), QStringList(QFileInfo(result.installerPath).fileName()));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), std::make_pair(qint64(installer.bytes.size()), qint64(installer.bytes.size())));
    }

    // Only a web address is fetched: from the feed and when handed one all the same.
    void updateFromOtherAddressesRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("a local file") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/launcher.exe");
        QTest::newRow("no host") << QStringLiteral("https:///launcher.exe");
    }

    void updateFromOtherAddressesRefused()
    {
        QFETCH(QString, address);
        QByteArray feed = appcastWith(QStringLiteral("2.0.0"));
        feed.replace("https://example.invalid/launcher-2.0.0.exe", address.toUtf8());
        QVERIFY(feed.contains(address.toUtf8()));
        QString error;
        const std::optional<Appcast> appcast = parseAppcast(feed, &error);
        // The older item, from the web, is all that is left of the feed.
        QVERIFY(appcast);
        QCOMPARE(appcast->newest()->version, QStringLiteral("0.9.0"));
        QByteArray onlyItem = appcastWith(QStringLiteral("2.0.0"));
        onlyItem.replace("https://example.invalid/launcher-2.0.0.exe", address.toUtf8());
        onlyItem.replace("https://example.invalid/old.exe", address.toUtf8());
        QVERIFY(!parseAppcast(onlyItem, &error));
        QVERIFY2(error.contains(QStringLiteral("not an http(s) address")), qPrintable(error));

        QTemporaryDir folder;
        AppcastItem item;
        item.version = QStringLiteral("2.0.0");
        item.url = QUrl(address);
        QNetworkAccessManager network;
        UpdateDownload download(&network, item, signedInstaller(16).key, folder.path());
        download.setAutoDelete(false);
        QList<UpdateDownloadResult> results;
        connect(&download, &UpdateDownload::finished, this, [&](const UpdateDownloadResult &r) { results << r; });
        download.start();
        QVERIFY(results.isEmpty());  // never from inside start()
        QTRY_COMPARE(results.size(), 1);
        QVERIFY2(results.first().error.contains(QStringLiteral("not an http(s) address")), qPrintable(results.first().error));
        QCOMPARE(filesIn(folder.path()), QStringList());
    }

    // The installer's name from the feed is kept only as a program Windows
    // starts as written; anything else is saved as "launcher-update.exe".
    void installerNameFromTheFeed_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        const QString fallback = QStringLiteral("launcher-update.exe");
        QTest::newRow("plain") << "https://h/dl/Launcher-2.0.1.exe" << "Launcher-2.0.1.exe";
        QTest::newRow("upper-case extension") << "https://h/SETUP.EXE" << "SETUP.EXE";
        for (const char *device : {"CON", "con", "PRN", "AUX", "NUL", "COM1", "com9", "LPT1", "LPT9"}) {
            QTest::newRow(qPrintable(QStringLiteral("device %1").arg(QLatin1String(device))))
                << QStringLiteral("https://h/%1").arg(QLatin1String(device)) << fallback;
            QTest::newRow(qPrintable(QStringLiteral("device %1.exe").arg(QLatin1String(device))))
                << QStringLiteral("https://h/%1.exe").arg(QLatin1String(device)) << fallback;
        }
        QTest::newRow("device, two extensions") << "https://h/nul.tar.exe" << fallback;
        QTest::newRow("a device's prefix is a name") << "https://h/console.exe" << "console.exe";
        for (const char *script : {"evil.bat", "evil.cmd", "evil.ps1", "evil.vbs", "evil.js", "evil.msi", "evil.com",
                                   "evil.scr", "evil.exe.bat", "evil"})
            QTest::newRow(script) << QStringLiteral("https://h/%1").arg(QLatin1String(script)) << fallback;
        QTest::newRow("trailing dot") << "https://h/evil.exe." << fallback;
        QTest::newRow("trailing space") << "https://h/evil.exe%20" << fallback;
        QTest::newRow("trailing dots and spaces") << "https://h/evil.exe.%20." << fallback;
        QTest::newRow("a Windows folder part") << "https://h/a%5C..%5Cevil.exe" << fallback;
        QTest::newRow("only an extension") << "https://h/.exe" << fallback;
        QTest::newRow("no name") << "https://h/" << fallback;
    }
    void installerNameFromTheFeed()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QCOMPARE(UpdateDownload::fileNameFor(QUrl(address)), name);
    }

    // Stopped halfway: the part is removed at once and the download ends with
    // one stopped finished, later, while the next one runs to its end.
    void updateDownloadStops()
    {
        const SignedInstaller installer = signedInstaller(300 * 1024);
        testsupport::FileServer server;
        QVERIFY(server.start());
        server.setBody("/stalls.exe", installer.bytes);
        server.setMode("/stalls.exe", testsupport::FileServer::Mode::Stall);
        server.setBody("/launcher.exe", installer.bytes);
        QTemporaryDir folder;
        QNetworkAccessManager network;
        AppcastItem item;
        item.version = QStringLiteral("2.0");
        item.edSignature = installer.signature;
        item.url = QUrl(server.baseUrl() + "/stalls.exe");
        UpdateDownload stopped(&network, item, installer.key, folder.path());
        stopped.setAutoDelete(false);
        QList<UpdateDownloadResult> stoppedEnds;
        qint64 halfway = 0;
        connect(&stopped, &UpdateDownload::finished, this, [&](const UpdateDownloadResult &r) { stoppedEnds << r; });
        connect(&stopped, &UpdateDownload::progressChanged, this,
                [&](const UpdateDownloadProgress &p) { halfway = p.received; });
        QSignalSpy stalled(&server, &testsupport::FileServer::stalled);
        stopped.start();
        QVERIFY(stalled.wait(10000));
        QTRY_COMPARE(halfway, qint64(installer.bytes.size() / 2));
        QCOMPARE(filesIn(folder.path()), QStringList("stalls.exe.part"));
        stopped.kill();
        QCOMPARE(filesIn(folder.path()), QStringList());
        QVERIFY(stoppedEnds.isEmpty());  // never inside kill()
        QTRY_COMPARE(stoppedEnds.size(), 1);
        QVERIFY(stoppedEnds.first().stopped);
        QVERIFY(!stoppedEnds.first().ok());
        QVERIFY(stoppedEnds.first().installerPath.isEmpty());

        item.url = QUrl(server.baseUrl() + "/launcher.exe");
        UpdateDownload next(&network, item, installer.key, folder.path());
        next.setAutoDelete(false);
        QList<UpdateDownloadResult> results;
        connect(&next, &UpdateDownload::finished, this, [&](const UpdateDownloadResult &r) { results << r; });
        next.start();
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 20000);
        QVERIFY2(results.first().ok(), qPrintable(results.first().error));
        QCOMPARE(stoppedEnds.size(), 1);
        QCOMPARE(filesIn(folder.path()), QStringList("launcher.exe"));
    }

    void versionOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("numeric") << "1.10.0" << "1.9.9" << 1;
        QTest::newRow("missing parts") << "1.0" << "1.0.0" << 0;
        QTest::newRow("build number ignored") << "2.4.1+57" << "2.4.1" << 0;
        QTest::newRow("older") << "0.9" << "1.0" << -1;
        QTest::newRow("pre-release older") << "1.0.beta" << "1.0" << -1;
    }
    void versionOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(compareVersions(a, b), order);
        QCOMPARE(compareVersions(b, a), -order);
    }

    void updateSignatureVerified()
    {
        QVERIFY(sodium_init() >= 0);
        unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
        unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(publicKey, secretKey);
        const QByteArray installer("MZ... the installer bytes");
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(installer.constData()),
                             installer.size(), secretKey);
        const QString key = QString::fromLatin1(QByteArray(reinterpret_cast<char *>(publicKey), sizeof publicKey).toBase64());
        const QString sig = QString::fromLatin1(QByteArray(reinterpret_cast<char *>(signature), sizeof signature).toBase64());
        QString error;
        QVERIFY2(verifyUpdateSignature(installer, sig, key, &error), qPrintable(error));
        QVERIFY(!verifyUpdateSignature(installer + "x", sig, key, &error));
        QVERIFY(!verifyUpdateSignature(installer, sig, QString(), &error));
        QVERIFY(!verifyUpdateSignature(installer, QString(), key, &error));
        QVERIFY(!verifyUpdateSignature(installer, QStringLiteral("not base64!"), key, &error));

        // The signature travels in the appcast's enclosure.
        const std::optional<Appcast> appcast = parseAppcast(appcastWith("2.0.0", sig));
        QVERIFY(appcast);
        QCOMPARE(appcast->newest()->edSignature, sig);
    }

    void dsnParsing_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("storeUrl");
        QTest::newRow("plain") << "https://abc123@o1.ingest.example.com/42"
                               << "https://o1.ingest.example.com/api/42/store/";
        QTest::newRow("port and prefix") << "http://key:secret@127.0.0.1:9000/sentry/7"
                                         << "http://127.0.0.1:9000/sentry/api/7/store/";
        QTest::newRow("no key") << "https://example.com/42" << "";
        QTest::newRow("no project") << "https://key@example.com/" << "";
        QTest::newRow("not a url") << "just text" << "";
        QTest::newRow("ftp") << "ftp://key@example.com/1" << "";
    }
    void dsnParsing()
    {
        QFETCH(QString, dsn);
        QFETCH(QString, storeUrl);
        QString error;
        const std::optional<SentryDsn> parsed = SentryDsn::parse(dsn, &error);
        QCOMPARE(parsed.has_value(), !storeUrl.isEmpty());
        if (parsed)
            QCOMPARE(parsed->storeUrl().toString(), storeUrl);
        else
            QVERIFY(!error.isEmpty());
    }

    void errorTrackerPostsEventsWithoutSecrets()
    {
        FakeBackend sentry;
        QVERIFY(sentry.start());
        sentry.setReply("/api/42/store/", FakeReply::json(QJsonObject{{"id", "x"}}));
        const QString secret = QStringLiteral("functions-secret-987");
        QVDevEnvironmentValues::instance().serviceFunctionsSecret = secret;
        QVDevEnvironmentValues::instance().sentryDSN =
            QStringLiteral("http://publickey@127.0.0.1:%1/42").arg(sentry.port());
        initSentry([] { return QStringLiteral("4711"); });
        ErrorTracker *tracker = ErrorTracker::instance();
        QVERIFY(tracker);
        QSignalSpy sent(tracker, &ErrorTracker::sent);
        reportError(QStringLiteral("SyncError"),
                    QStringLiteral("call failed with key %1 and pin 4711").arg(secret));
        QVERIFY(sent.wait(5000));
        QCOMPARE(sent.first().first().toBool(), true);

        const auto request = sentry.lastRequest();
        QCOMPARE(request.method, QStringLiteral("POST"));
        QVERIFY(request.header("X-Sentry-Auth").contains("sentry_key=publickey"));
        QVERIFY(!request.body.contains(secret.toUtf8()));
        QVERIFY(!request.body.contains("4711"));
        const QJsonObject event = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(event.value("level").toString(), QStringLiteral("error"));
        QCOMPARE(event.value("message").toObject().value("formatted").toString(),
                 QStringLiteral("call failed with key [Filtered] and pin [Filtered]"));
        QCOMPARE(event.value("exception").toObject().value("values").toArray().first().toObject().value("type").toString(),
                 QStringLiteral("SyncError"));
        QCOMPARE(event.value("event_id").toString().size(), 32);

        delete tracker;
        QVERIFY(!ErrorTracker::instance());
    }

    // What a fatal error sends before the process ends: from any thread,
    // running no event loop of that thread, and a tracker that never answers
    // holds it no longer than its deadline.
    void fatalReportBeforeTheEnd()
    {
        ThreadedTracker server;
        const auto answering = SentryDsn::parse(server.base() + "/42");
        const auto silent = SentryDsn::parse(server.base() + "/43");
        QVERIFY(answering && silent);
        ErrorTracker tracker(*answering, QStringLiteral("launcher@test"));
        bool loopRan = false;
        QTimer::singleShot(0, &tracker, [&] { loopRan = true; });
        QVERIFY(tracker.captureBlocking(ErrorTracker::Level::Fatal, "QtFatal", "out of memory", 5000));
        QVERIFY(!loopRan);
        const QList<QByteArray> bodies = server.bodies();
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(bodies.first()).object().value("level").toString(), QStringLiteral("fatal"));

        bool fromWorker = false;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            fromWorker = tracker.captureBlocking(ErrorTracker::Level::Fatal, "UncaughtException", "on a worker", 5000);
        }));
        worker->start();
        QVERIFY(worker->wait(10000));
        QVERIFY(fromWorker);
        QCOMPARE(server.bodies().size(), 2);

        ErrorTracker unanswered(*silent, QStringLiteral("launcher@test"));
        QVERIFY(!unanswered.captureBlocking(ErrorTracker::Level::Fatal, "QtFatal", "nobody answers", 300));
    }

    void emptyOrBadDsnTurnsTrackingOff()
    {
        QVDevEnvironmentValues::instance().sentryDSN.clear();
        initSentry({});
        QVERIFY(!ErrorTracker::instance());
        reportError("Any", "nothing is sent"); // no tracker, no crash
        QVDevEnvironmentValues::instance().sentryDSN = QStringLiteral("not a dsn");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Erro ao inicializar o Sentry: "));
        initSentry({});
        QVERIFY(!ErrorTracker::instance());
    }
};

QTEST_MAIN(DesktopShellTest)
#include "test_desktop_shell.moc"
