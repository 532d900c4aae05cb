// The data actions against the fake backend: what they put into the app
// state, which calls they make in which order, and the snack bars they show.
#include "launcher/actions/get_device.h"
#include "launcher/actions/get_versions.h"
#include "launcher/actions/reload_data.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/widgets/snack_bar.h"
#include "launcher/environment_values.h"
#include "launcher/quorvin/preferences_store.h"
#include "qv_commons/api_manager.h"
#include "qv_theme/quorvin_theme.h"
#include "tests/support/fake_backend.h"
#include "tests/support/console_capture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using testsupport::FakeBackend;
using testsupport::FakeReply;

namespace {

// Paths of the four function calls the actions make; tests compare the recorded request paths
// against them.
const QString kDevices = QStringLiteral("/functions/v1/get_launcher_device_v1");
const QString kReport = QStringLiteral("/functions/v1/update_launcher_version_v1");
const QString kVersions = QStringLiteral("/functions/v1/get_versions_v5");
const QString kGames = QStringLiteral("/functions/v1/get_games_v3");

// Lines captured from the console between startCapturingConsole and stopCapturingConsole; init
// clears them so each row sees only its own output.
QStringList &consoleLines = testsupport::capturedLines();

// Builds one device record as the backend sends it. The default launcher version "1.0.0" equals
// the appVersion set in init, so a default record triggers no version report.
QJsonObject device(const QString &zone, int serverType, const QString &launcherVersion = QStringLiteral("1.0.0"))
{
    return {{QStringLiteral("game_zone_code"), zone}, {QStringLiteral("server_type"), serverType},
            {QStringLiteral("app_launcher_version"), launcherVersion}};
}

// Decodes a zone record with server type 0, dereferencing the optional on the assumption that it
// decodes.
DeviceStruct deviceRecord(const QString &zone)
{
    return *DeviceStruct::maybeFromMap(device(zone, 0));
}

// Runs an action that reports completion through a callback and waits up to 10 s for it. On
// timeout the QVERIFY returns from this helper, and the test goes on with the failure recorded.
template<typename Action>
void runAction(Action action, QWidget *screen)
{
    bool finished = false;
    action(screen, [&] { finished = true; });
    QVERIFY(QTest::qWaitFor([&] { return finished; }, 10000));
}

// getVersions's outcome, once it has finished.
bool fetchVersions(QWidget *screen)
{
    // getVersions reports success as a bool. A timeout calls qFatal, which aborts the whole run,
    // because there is no outcome to return.
    std::optional<bool> outcome;
    getVersions(screen, [&](bool ok) { outcome = ok; });
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 10000))
        qFatal("getVersions never finished");
    return *outcome;
}

// Request paths in the order the backend received them, so tests can check call order.
QStringList paths(const FakeBackend &backend)
{
    QStringList list;
    for (const auto &request : backend.requests())
        list.append(request.path);
    return list;
}

} // namespace

// A single fake backend and a shown window are shared by all rows; init brings the state back to a
// known point before each one.
class TestDataActions : public QObject
{
    Q_OBJECT
    FakeBackend backend;
    QWidget window;
    QWidget *screen = nullptr;
    QVAppState *state = QVAppState::instance();

    // Searches the window's whole child tree; returns null while no SnackBarHost exists under it.
    SnackBarHost *host() { return window.findChild<SnackBarHost *>(); }

private Q_SLOTS:
    // The screen is a child of the window, so snack bars shown on it land under the window that
    // host() searches. Console capture starts here and stops in cleanupTestCase, which also clears
    // the retention provider.
    void initTestCase()
    {
        QVERIFY(backend.start());
        auto &env = QVDevEnvironmentValues::instance();
        env.serviceAPIUrl = backend.baseUrl();
        env.serviceAPIKey = QStringLiteral("anon-key-123");
        env.serviceFunctionsSecret = QStringLiteral("fn-secret-456");
        window.resize(1024, 800);
        screen = new QWidget(&window);
        window.show();
        testsupport::startCapturingConsole();
        file_logging::setRetentionProvider([] { return qint64(1); });
    }
    void cleanupTestCase()
    {
        testsupport::stopCapturingConsole();
        file_logging::setRetentionProvider({});
    }
    // Resets the shared state and sets a system ID and app version. Default replies: one Z1 device
    // of server type 1 at version 1.0.0, one release "2.0", and one game with id 7. Snack bars,
    // their history and the console lines are cleared, so counts start at zero.
    void init()
    {
        state->reset();
        state->initializePersistedState(PreferencesStore::instance());
        state->systemID = QStringLiteral("hash-1");
        state->appVersion = QStringLiteral("1.0.0");
        backend.clearRequests();
        backend.setReply(kDevices, FakeReply::json(QJsonArray{device(QStringLiteral("Z1"), 1)}));
        backend.setReply(kReport, FakeReply::json(QJsonObject{}));
        backend.setReply(kVersions, FakeReply::json(QJsonObject{{QStringLiteral("releases"),
                                                                 QJsonArray{QJsonObject{{QStringLiteral("version"), QStringLiteral("2.0")}}}}}));
        backend.setReply(kGames, FakeReply::json(QJsonObject{{QStringLiteral("games"),
                                                              QJsonArray{QJsonObject{{QStringLiteral("id"), 7}}}}}));
        clearSnackBars(screen);
        snack_bar::history().clear();
        consoleLines.clear();
    }

    // Every row must leave the two preloaded devices in place. That includes partial decodes,
    // where a record that fails to decode turns the whole answer into a failure.
    void deviceFailureKeepsTheListAndShowsOneSnackBar_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("error status") << 500 << QByteArray("{\"error\":\"down\"}");
        QTest::newRow("2xx not an array") << 200 << QByteArray("{\"devices\":[]}");
        QTest::newRow("2xx not json") << 200 << QByteArray("<html>");
        QTest::newRow("2xx no record decodes") << 200 << QByteArray("[{\"game_zone_code\":\"Z\",\"server_port\":\"7777\"}]");
        QTest::newRow("2xx only nulls and numbers") << 200 << QByteArray("[null,5]");
        // A shorter list would move the folders of the zone it misses.
        QTest::newRow("2xx one record of two decodes")
            << 200 << QByteArray("[{\"game_zone_code\":\"Z1\"},{\"game_zone_code\":\"Z2\",\"server_port\":\"7777\"}]");
        QTest::newRow("2xx a record and a number") << 200 << QByteArray("[{\"game_zone_code\":\"Z1\"},5]");
    }
    // Two snack bars are already up or queued. Afterwards the error is current and the queue is
    // empty, so a device error replaces both, unlike the versions failure, which queues. Only the
    // devices path is called, with no version report.
    void deviceFailureKeepsTheListAndShowsOneSnackBar()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        state->devices = {deviceRecord(QStringLiteral("Z1")), deviceRecord(QStringLiteral("Z2"))};
        backend.setReply(kDevices, FakeReply::text(body, status, "application/json"));
        showSnackBar(screen, QStringLiteral("earlier"), 4000, Qt::black);
        showSnackBar(screen, QStringLiteral("queued"), 4000, Qt::black);
        runAction(getDevice, screen);
        QCOMPARE(state->devices.size(), 2);
        QCOMPARE(paths(backend), QStringList{kDevices});
        QVERIFY(host()->current());
        // The notice text is compared exactly, spelling included.
        QCOMPARE(host()->current()->text, QStringLiteral("An error occured.."));
        QCOMPARE(host()->current()->background, QColor::fromRgba(0xFF262D34));
        QCOMPARE(host()->current()->textColor, std::optional<QColor>(QColor::fromRgba(0xFFFF5963)));
        QCOMPARE(host()->queuedCount(), 0);
        QCOMPARE(consoleLines.filter(QStringLiteral("Get device error")).size(), 1);
    }

    // A report goes out when no record carries the app's version, the empty list included. A null
    // entry beside a matching record is neither kept nor logged as a dropped record.
    void deviceSuccessAndVersionReport_data()
    {
        QTest::addColumn<QJsonArray>("records");
        QTest::addColumn<bool>("reported");
        QTest::newRow("empty list reports") << QJsonArray{} << true;
        QTest::newRow("other version reports") << QJsonArray{device(QStringLiteral("Z1"), 1, QStringLiteral("0.9"))} << true;
        QTest::newRow("same version is quiet") << QJsonArray{device(QStringLiteral("Z1"), 1), QJsonValue()} << false;
    }
    void deviceSuccessAndVersionReport()
    {
        QFETCH(QJsonArray, records);
        QFETCH(bool, reported);
        // The stale "old" record is replaced: 0 records for the empty list, 1 otherwise, since the
        // null is not kept.
        state->devices = {deviceRecord(QStringLiteral("old"))};
        backend.setReply(kDevices, FakeReply::json(records));
        QSignalSpy changed(state, &QVAppState::changed);
        runAction(getDevice, screen);
        QCOMPARE(state->devices.size(), records.isEmpty() ? 0 : 1);
        QCOMPARE(backend.requestsTo(kReport).size(), reported ? 1 : 0);
        if (reported)
            QCOMPARE(backend.requestsTo(kReport).first().body,
                     QByteArray("{\n  \"device_hash\": \"hash-1\",\n  \"app_version\": \"1.0.0\"\n}"));
        // The last request is either the report or the devices call; both must carry the functions
        // secret.
        QCOMPARE(backend.lastRequest().header("Api-Key"), QByteArray("fn-secret-456"));
        // Updating the devices emits no changed signal and shows no snack bar.
        QCOMPARE(changed.size(), 0);
        QVERIFY(snack_bar::history().isEmpty());
        QVERIFY(consoleLines.contains(QStringLiteral("Get device: hash-1")));
        QVERIFY(consoleLines.filter(QStringLiteral("Dropped zone record")).isEmpty());
    }

    // The rows show that type is matched without regard to case (the log prints "local" for
    // "Local"). Server type 1 counts as local and 0 or 2 as not local, and a missing zone logs
    // serverType=null. Demo servers and a stored pin skip the check.
    void gameServerModeCheck_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("recordZone");
        QTest::addColumn<int>("serverType");
        QTest::addColumn<QString>("logged");  // empty: nothing changes
        QTest::newRow("local became remote") << "Local" << "" << "Z" << 0 << "cached(type=local) vs remote(serverType=0)";
        QTest::newRow("local stays local") << "Local" << "" << "Z" << 1 << "";
        QTest::newRow("cloud zone is not local") << "cloud" << "" << "Z" << 2 << "";
        QTest::newRow("remote became local") << "cloud" << "" << "Z" << 1 << "cached(type=cloud) vs remote(serverType=1)";
        QTest::newRow("zone gone") << "local" << "" << "Other" << 1 << "cached(type=local) vs remote(serverType=null)";
        QTest::newRow("demo is not checked") << "Demo" << "" << "Other" << 1 << "";
        QTest::newRow("stored pin is not checked") << "local" << "1234" << "Other" << 1 << "";
    }
    void gameServerModeCheck()
    {
        QFETCH(QString, type);
        QFETCH(QString, pin);
        QFETCH(QString, recordZone);
        QFETCH(int, serverType);
        QFETCH(QString, logged);
        // The cached game server and the state's zone are both Z, so only the record's zone and
        // server type vary.
        GameServerStruct server;
        server.setGameZoneCode(QStringLiteral("Z"));
        server.setType(type);
        state->gameServer = server;
        state->setGameZoneCode(QStringLiteral("Z"));
        state->setPinCode(pin);
        backend.setReply(kDevices, FakeReply::json(QJsonArray{device(recordZone, serverType)}));
        runAction(getDevice, screen);
        const QStringList lines = consoleLines.filter(QStringLiteral("Game-server mode changed"));
        // When nothing changes, the server, the zone and the log all stay as they were.
        if (logged.isEmpty()) {
            QVERIFY(lines.isEmpty());
            QCOMPARE(state->gameServer, server);
            QCOMPARE(state->gameZoneCode(), QStringLiteral("Z"));
            return;
        }
        // The exact log line, em dash included.
        QCOMPARE(lines, QStringList{QStringLiteral("Game-server mode changed for zone Z — %1. Invalidating gameServer, PIN re-entry required.").arg(logged)});
        // A detected change clears the cached server. The stored zone code and pin become empty
        // strings, present rather than absent, so the PIN must be entered again.
        QCOMPARE(state->gameServer, GameServerStruct());
        QCOMPARE(PreferencesStore::instance()->getString(QStringLiteral("qv_gameZoneCode")), std::optional<QString>(QString()));
        QCOMPARE(PreferencesStore::instance()->getString(QStringLiteral("qv_pinCode")), std::optional<QString>(QString()));
    }

    // The state holds no devices after reset, so zone Z9 has no record and is_game_zone_overloaded
    // is sent as true. Once Z9 is in devices, the second fetch sends false. The request carries
    // the stored pin, and a success emits changed exactly once.
    void versionsSuccess()
    {
        state->setGameZoneCode(QStringLiteral("Z9"));
        state->setPinCode(QStringLiteral("9876"));
        QSignalSpy changed(state, &QVAppState::changed);
        QVERIFY(fetchVersions(screen));
        QCOMPARE(state->versions.size(), 1);
        QCOMPARE(state->versions.first().version(), QStringLiteral("2.0"));
        QVERIFY(!state->isDataLoading);
        QCOMPARE(changed.size(), 1);
        const QJsonObject sent = QJsonDocument::fromJson(backend.lastRequest().body).object();
        QCOMPARE(sent.value(QStringLiteral("is_game_zone_overloaded")), QJsonValue(true));
        QCOMPARE(sent.value(QStringLiteral("pin_code")), QJsonValue(QStringLiteral("9876")));
        QCOMPARE(sent.value(QStringLiteral("language")).toString().isEmpty(), false);
        // The two lines carry literal quotes and must appear in this order.
        QCOMPARE(consoleLines.filter(QStringLiteral("\"Versions")),
                 (QStringList{QStringLiteral("\"Versions Get\""), QStringLiteral("\"Versions Page\"")}));

        state->devices = {deviceRecord(QStringLiteral("Z9"))};
        QVERIFY(fetchVersions(screen));
        QCOMPARE(QJsonDocument::fromJson(backend.lastRequest().body).object().value(QStringLiteral("is_game_zone_overloaded")),
                 QJsonValue(false));
    }

    // A non-empty string error is shown whatever the status, and it wins over a broken release
    // list. Otherwise a partly decoded list shows "Some versions could not be read", and
    // everything else shows "Unknown error". A body larger than defaultBodyLimit counts as
    // unreadable.
    void versionsFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("backend error") << 400 << QByteArray("{\"error\":\"Zone blocked\"}") << "Zone blocked";
        QTest::newRow("empty error") << 400 << QByteArray("{\"error\":\"\"}") << "Unknown error";
        QTest::newRow("error not a text") << 400 << QByteArray("{\"error\":{\"code\":1}}") << "Unknown error";
        QTest::newRow("2xx without releases") << 200 << QByteArray("{\"items\":[]}") << "Unknown error";
        QTest::newRow("2xx releases null") << 200 << QByteArray("{\"releases\":null}") << "Unknown error";
        QTest::newRow("2xx releases a number") << 200 << QByteArray("{\"releases\":5}") << "Unknown error";
        QTest::newRow("2xx releases a text") << 200 << QByteArray("{\"releases\":\"2.0\"}") << "Unknown error";
        QTest::newRow("not json") << 502 << QByteArray("Bad gateway") << "Unknown error";
        // A list with a release that does not decode is no list: the installed
        // version's folder would count as outdated.
        QTest::newRow("2xx version sent as a number")
            << 200 << QByteArray("{\"releases\":[{\"version\":\"2.2.0\",\"system_name\":\"vr_arena_2_2_0\"},"
                                 "{\"version\":230,\"system_name\":\"vr_arena_2_3_0\"}]}")
            << "Some versions could not be read";
        QTest::newRow("2xx no release decodes") << 200 << QByteArray("{\"releases\":[{\"version\":230}]}")
                                                << "Some versions could not be read";
        QTest::newRow("2xx error beside a broken release")
            << 200 << QByteArray("{\"error\":\"Zone blocked\",\"releases\":[5]}") << "Zone blocked";
        QTest::newRow("2xx over the size limit")
            << 200 << ("{\"releases\":[],\"pad\":\"" + QByteArray(ApiManager::defaultBodyLimit, ' ') + "\"}")
            << "Unknown error";
    }
    // On failure the old list and the isDataLoading flag stay as they are, changed is not emitted,
    // and one 4000 ms snack bar is queued behind the one already showing.
    void versionsFailure()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        // A known version 1.0 is preloaded, so the test can see that it survives the failure.
        state->versions = {*VersionStruct::maybeFromMap(QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")}})};
        state->isDataLoading = true;
        backend.setReply(kVersions, FakeReply::text(body, status, "application/json"));
        showSnackBar(screen, QStringLiteral("earlier"), 4000, Qt::black);
        QSignalSpy changed(state, &QVAppState::changed);
        QVERIFY(!fetchVersions(screen));
        QCOMPARE(state->versions.size(), 1);
        QVERIFY(state->isDataLoading);
        QCOMPARE(changed.size(), 0);
        // Queued behind the earlier one, not replacing it.
        QCOMPARE(host()->current()->text, QStringLiteral("earlier"));
        QCOMPARE(host()->queuedCount(), 1);
        QCOMPARE(snack_bar::history().last().text, shown);
        QCOMPARE(snack_bar::history().last().background, QColor::fromRgba(0xFF39D2C0));
        QCOMPARE(snack_bar::history().last().durationMs, 4000);
        QCOMPARE(state->versions.first().version(), QStringLiteral("1.0"));
    }

    // The devices call always comes first. Games are fetched when required, and a successful games
    // load clears the versions flag, so versions are skipped. A games failure falls through to
    // versions when they are required.
    void reloadOrder_data()
    {
        QTest::addColumn<bool>("gamesRequired");
        QTest::addColumn<bool>("versionsRequired");
        QTest::addColumn<bool>("gamesFail");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("games load clears versions flag") << true << true << false << QStringList{kDevices, kGames};
        QTest::newRow("versions only") << false << true << false << QStringList{kDevices, kVersions};
        QTest::newRow("nothing required") << false << false << false << QStringList{kDevices};
        QTest::newRow("games fail, versions still load") << true << true << true << QStringList{kDevices, kGames, kVersions};
        QTest::newRow("games fail, versions not required") << true << false << true << QStringList{kDevices, kGames};
    }
    void reloadOrder()
    {
        QFETCH(bool, gamesRequired);
        QFETCH(bool, versionsRequired);
        QFETCH(bool, gamesFail);
        QFETCH(QStringList, calls);
        state->isGamesReloadRequired = gamesRequired;
        state->isVersionsReloadRequired = versionsRequired;
        // A stale game with id 1 shows replacement by id 7 on success and clearing on failure.
        state->games = {*GameMetadataStruct::maybeFromMap(QJsonObject{{QStringLiteral("id"), 1}})};
        if (gamesFail)
            backend.setReply(kGames, FakeReply::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("x")}}));
        runAction(reloadData, screen);
        QCOMPARE(paths(backend), calls);
        QVERIFY(!state->isDataLoading);
        QVERIFY(!state->isGamesReloadRequired);
        // After success, the games list is the backend's single id 7 and the versions flag is
        // cleared. The log line gives the status, byte count and item count, never the body.
        if (gamesRequired && !gamesFail) {
            QCOMPARE(state->games.size(), 1);
            QCOMPARE(state->games.first().id(), 7);
            QVERIFY(!state->isVersionsReloadRequired);
            // The answer's size and count, never the answer itself.
            QVERIFY2(consoleLines.filter(QRegularExpression(QStringLiteral("^Received games: status 200, \\d+ bytes, 1 items$"))).size() == 1,
                     qPrintable(consoleLines.join(QLatin1Char('\n'))));
        }
        // A games failure empties the list and leaves the versions flag as it was; its error snack
        // bar comes first in the history.
        if (gamesFail) {
            QVERIFY(state->games.isEmpty());
            QCOMPARE(state->isVersionsReloadRequired, versionsRequired);
            QCOMPARE(snack_bar::history().first().background, QColor::fromRgba(0xFFFF5963));
            QVERIFY(!snack_bar::history().first().text.isEmpty());
        }
        const QStringList order = consoleLines.filter(QRegularExpression(QStringLiteral("^(reload data|Device received|\"Get games\")$")));
        // "reload data" must be logged before "Device received"; only those two are checked.
        QCOMPARE(order.mid(0, 2), (QStringList{QStringLiteral("reload data"), QStringLiteral("Device received")}));
    }

    // A missing, null, number or text "games" member fails. A single object counts as one game,
    // and an empty list succeeds with no games. A partial decode shows what was read but still
    // fails. Each failure shows one snack bar and still triggers the versions call.
    void gamesMemberMustBeAList_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("games");   // games shown afterwards
        QTest::addColumn<bool>("failed"); // the notice shows and the versions stay due
        QTest::newRow("missing") << QByteArray("{}") << 0 << true;
        QTest::newRow("null") << QByteArray("{\"games\":null}") << 0 << true;
        QTest::newRow("a number") << QByteArray("{\"games\":3}") << 0 << true;
        QTest::newRow("a text") << QByteArray("{\"games\":\"x\"}") << 0 << true;
        QTest::newRow("one object") << QByteArray("{\"games\":{\"id\":4}}") << 1 << false;
        QTest::newRow("empty list") << QByteArray("{\"games\":[]}") << 0 << false;
        // What could be read is shown, and the operator is told the rest failed.
        QTest::newRow("one game of two decodes") << QByteArray("{\"games\":[{\"id\":4},{\"id\":\"five\"}]}") << 1 << true;
        QTest::newRow("no game decodes") << QByteArray("{\"games\":[{\"id\":\"five\"}]}") << 0 << true;
    }
    void gamesMemberMustBeAList()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, games);
        QFETCH(bool, failed);
        state->isGamesReloadRequired = true;
        state->isVersionsReloadRequired = true;
        state->games = {*GameMetadataStruct::maybeFromMap(QJsonObject{{QStringLiteral("id"), 1}})};
        backend.setReply(kGames, FakeReply::text(body, 200, "application/json"));
        runAction(reloadData, screen);
        QCOMPARE(backend.requestsTo(kVersions).size(), failed ? 1 : 0);
        QCOMPARE(snack_bar::history().size(), failed ? 1 : 0);
        QCOMPARE(state->games.size(), games);
        if (games > 0)
            QCOMPARE(state->games.first().id(), 4);
    }

    void actionFinishesWhenTheScreenCloses()
    {
        // The screen is deleted right after the action starts. The requests still complete and the
        // state still updates, but the completion callback is never called.
        auto *closing = new QWidget(&window);
        state->isVersionsReloadRequired = true;
        state->isGamesReloadRequired = false;
        bool called = false;
        reloadData(closing, [&] { called = true; });
        delete closing;
        QTRY_COMPARE(backend.requestsTo(kVersions).size(), 1);
        QTRY_COMPARE(state->versions.size(), 1);
        QVERIFY(!called);
    }

    void secretsStayOutOfTheConsole()
    {
        // The first reload loads games, which clears the versions flag. Setting it again sends the
        // second reload to versions, which answer 403. No captured line from either run may
        // contain the pin or either key.
        state->setPinCode(QStringLiteral("9876"));
        state->isGamesReloadRequired = true;
        backend.setReply(kVersions, FakeReply::error(403, QStringLiteral("denied")));
        runAction(reloadData, screen);
        state->isVersionsReloadRequired = true;
        runAction(reloadData, screen);
        QVERIFY(!consoleLines.isEmpty());
        for (const QString &line : consoleLines) {
            QVERIFY2(!line.contains(QStringLiteral("9876")), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("anon-key-123")), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("fn-secret-456")), qPrintable(line));
        }
    }
};

// QTEST_MAIN creates a full application, since these tests use widgets.
QTEST_MAIN(TestDataActions)
#include "test_data_actions.moc"
