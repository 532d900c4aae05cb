// The games page and its launch dialog against the fake backend, with real
// scripts under the version folder's Windows names in a temporary downloads
// root, alerts answered through the alert seam.
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/custom_code/actions/server_start_run.h"
#include "launcher/custom_code/platform/process_list.h"
#include "launcher/custom_code/widgets/rainbow_animated_widget.h"
#include "launcher/dialogs/launch_dialog/launch_dialog_model.h"
#include "launcher/dialogs/launch_dialog/launch_dialog_widget.h"
#include "launcher/dialogs/launch_dialog/show_launch_dialog.h"
#include "launcher/environment_values.h"
#include "launcher/pages/games_page/game_card_widget.h"
#include "launcher/pages/games_page/games_page_model.h"
#include "launcher/pages/games_page/games_page_widget.h"
#include "launcher/pages/games_page/start_frame_cover.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/quorvin/network_image_view.h"
#include "launcher/quorvin/preferences_store.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "qv_commons/bounded_picture.h"
#include "qv_commons/display_text.h"
#include "qv_commons/loading_indicator.h"
#include "qv_commons/quorvin_animations.h"
#include "qv_commons/timed_passes.h"
#include "tests/support/console_capture.h"
#include "tests/support/fake_backend.h"
#include "tests/support/live_processes.h"
#include "tests/support/script_files.h"

#include <QBuffer>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest>

#include <csignal>

using testsupport::FakeBackend;
using testsupport::FakeReply;

namespace {

// Function paths the fake backend answers. init() gives each a default reply, and setGames() swaps
// the kGames reply per case.
const QString kDevices = QStringLiteral("/functions/v1/get_launcher_device_v1");
const QString kReport = QStringLiteral("/functions/v1/update_launcher_version_v1");
const QString kVersions = QStringLiteral("/functions/v1/get_versions_v5");
const QString kGames = QStringLiteral("/functions/v1/get_games_v3");
// Used as the current version's system name, and so as the folder under the downloads root that
// versionFile() builds paths in. It is non-ASCII, so every script path a case builds carries
// characters outside ASCII.
const QString kSystemName = QStringLiteral("Версия_1·北港");

// Pictures the size a card's preview shows, held as they are decoded.
constexpr QSize kPictureSize(375, 186);
// One held picture at 4 bytes per pixel (RGB32): 375 * 186 * 4 = 279,000 bytes. kBudgetPictures of
// them, 7 * 279,000 = 1,953,000 bytes, is the held budget the picture case sets.
constexpr qint64 kPictureBytes = 375 * 186 * 4;
// Far more games than the view shows at once, so most cards lie outside the view and outside the
// budget.
constexpr int kPictureGames = 120;
// Room for the cards in view and a few more, not for all the cards near it.
constexpr int kBudgetPictures = 7;

// One alert the responder installed in initTestCase() recorded, kept in order of arrival. Cases
// compare the titles and, for some, the start of the text.
struct Alert
{
    PlatformAlertKind kind;
    QString title;
    QString text;
};

// A backend game record. `id` and `is_available` choose the card's list and its place in it. The
// default title "Game" is the label cardDialogs() looks for in the info dialog. The description
// mixes markup with non-ASCII text.
QJsonObject game(int id, bool available, const QString &title = QStringLiteral("Game"))
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("is_available"), available},
            {QStringLiteral("title"), title},
            {QStringLiteral("genre_title"), QStringLiteral("Шутер")},
            {QStringLiteral("description"), QStringLiteral("<img src=file:///etc/passwd> 描述")}};
}

// Alert titles in arrival order, so a whole run's alerts can be compared with one QStringList from
// a data row.
QStringList titles(const QList<Alert> &alerts)
{
    QStringList out;
    for (const Alert &alert : alerts)
        out << alert.title;
    return out;
}

// Gives an empty string when the file cannot be opened. A script that never ran (no marker file)
// therefore compares equal to a data row's "" expectation.
QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The fields below are shared by every case. init() resets them before each case, and cleanup()
// tears down the window and the test seams after it.
class TestGamesPage : public QObject
{
    Q_OBJECT
    FakeBackend backend;
    // The application-wide state the page reads and the tests drive directly through update() and
    // setters. It is reset in init().
    QVAppState *state = QVAppState::instance();
    QList<Alert> alerts;
    // initTestCase()'s responder takes answers from the front of this list. Cases fill it just
    // before the press that raises the alert, so an earlier alert cannot consume them.
    QList<PlatformAlertAnswer> answers; // consumed in order; OK when empty
    // A fresh temporary directory per case, set as the downloads path. Replacing it in the next
    // init() drops the previous one.
    std::unique_ptr<QTemporaryDir> root;
    // Owns the page. cleanup() resets it, which deletes the page and its cards before the next
    // case.
    std::unique_ptr<QWidget> window;
    // A QPointer, so it turns null once the window deletes the page rather than dangling.
    QPointer<GamesPageWidget> page;
    // Counts calls to the stubbed checkServer. start() asserts it stays 0 when no zone code is
    // set.
    int serverChecks = 0;
    // What the stubbed countNetworkAdapters reports. The stub reads it at call time, so a case can
    // set it after init(); start() rows set 2 to provoke "Network Issue".
    int adapters = 1;

    // For example, versionFile("Windows_Server/Run.bat") gives
    // <root>/<kSystemName>/Windows_Server/Run.bat. It needs `root`, so it is only valid after
    // init().
    QString versionFile(const QString &relative) const
    {
        return QDir(root->path()).filePath(kSystemName + u'/' + relative);
    }

    // The version folder: scripts as a Windows batch file would be (plain
    // text, run by the shell), the admin client an executable.
    void writeVersionFolder(bool withAdminClient = true)
    {
        // Run.bat writes its argument count, then each argument, one per line, into run.args
        // beside it. One argument `logDisabled` therefore reads "1\nlogDisabled\n", which is what
        // the launching start() rows expect.
        testsupport::writeScriptFile(versionFile(QStringLiteral("Windows_Server/Run.bat")),
                  "d=$(dirname \"$0\")\nprintf '%s\\n' \"$#\" \"$@\" > \"$d/run.args\"\n", false);
        // Kill.bat leaves kill.ran. start() checks that the file never appears, and the Stop cases
        // wait for it.
        testsupport::writeScriptFile(versionFile(QStringLiteral("Windows_Server/Kill.bat")),
                  "echo killing\ntouch \"$(dirname \"$0\")/kill.ran\"\n", false);
        // The admin client is written executable (last argument true) with a shebang. It writes
        // "after" when Run.bat's run.args already exists and "alone" otherwise, so the order of
        // the two launches shows in admin.ran.
        if (withAdminClient)
            testsupport::writeScriptFile(versionFile(QStringLiteral("Windows_Admin/HolvaneGamesClient.exe")),
                      "#!/bin/sh\nd=$(dirname \"$0\")\necho client\n"
                      "if [ -e \"$d/../Windows_Server/run.args\" ]; then echo after; else echo alone; fi > \"$d/admin.ran\"\n",
                      true);
    }

    // An unsynchronised version makes Start fail at once with a "Failed" alert. A different
    // systemName points the version folder elsewhere, as the "../escape" case does.
    void setVersion(bool synchronized, const QString &systemName = kSystemName)
    {
        VersionStruct version;
        version.setVersion(QStringLiteral("1.0"));
        version.setSystemName(systemName);
        version.setIsSynchronized(synchronized);
        state->setCurrentGameVersion(version);
    }

    // The zone is set both on the state and on the device. In the start() rows, server type 1
    // leads to Run.bat running and 0 to no server start. An empty zone skips the server check
    // entirely.
    void setZone(const QString &zone, int serverType)
    {
        state->setGameZoneCode(zone);
        DeviceStruct device;
        device.setGameZoneCode(zone);
        device.setServerType(serverType);
        state->setDevice(device);
    }

    // Only changes what the next games request gets back. The page picks it up on its next load
    // (openPage() or a reload).
    void setGames(const QJsonArray &games)
    {
        backend.setReply(kGames, FakeReply::json(QJsonObject{{QStringLiteral("games"), games}}));
    }

    // Opens the page and waits for its first load.
    void openPage()
    {
        // Each case opening the page gets a new 1280x900 window; cases that need another size
        // resize it afterwards.
        window = std::make_unique<QWidget>();
        window->resize(1280, 900);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Parented to the window, so window.reset() in cleanup() deletes the page.
        page = new GamesPageWidget(window.get());
        layout->addWidget(page);
        window->show();
        // Waiting for exposure makes geometry, visibility and grabs real before any check reads
        // them.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Opening the page requests the games list; a case fails here if the page never asked.
        QTRY_VERIFY(!backend.requestsTo(kGames).isEmpty());
        // Loading ends before the cards are built, so the next wait also covers the passes that
        // build them.
        QTRY_VERIFY(!state->isDataLoading);
        // The cards come in passes.
        QTRY_VERIFY(!page->cardPasses()->isRunning()
                    && page->cards().size() == state->games.size());
    }

    // Starts Run.bat (`body` prints "waiting" and adds its pid to run.pids)
    // from the page and closes its dialog while the script runs on; `script`
    // gets its pid.
    void leaveStartScriptRunning(const QByteArray &body, qint64 *script)
    {
        // Without the admin client, only Run.bat can run. The given body then replaces the default
        // Run.bat.
        writeVersionFolder(false);
        testsupport::writeScriptFile(versionFile(QStringLiteral("Windows_Server/Run.bat")), body, false);
        setVersion(true);
        setZone(QStringLiteral("Z1"), 1);
        // Auto-launch off keeps the admin client out of the run, so only the start script is
        // involved.
        state->setIsAutoLaunchAdminApp(false);
        openPage();
        // Waits for the first server check, so Start is decided with a check result in hand.
        QTRY_VERIFY(page->model()->serverCheckResult.has_value());
        page->startButton()->press();
        // Start opens exactly one launch dialog on the window while the script runs.
        QTRY_VERIFY(DialogHost::openHosts(window.get()).size() == 1);
        auto *dialog = qobject_cast<LaunchDialogWidget *>(DialogHost::openHosts(window.get()).first()->content());
        QVERIFY(dialog);
        // "waiting" is printed after the pid is appended, so the pid is on disk before the dialog
        // closes.
        QTRY_COMPARE(dialog->outputLabel()->text(), QStringLiteral("waiting"));
        // Closing the dialog does not end the script; the run keeps going without it.
        dialog->closeButton()->press();
        // The Start button stops spinning once the dialog is gone, even though the script still
        // runs.
        QTRY_VERIFY_WITH_TIMEOUT(!page->startButton()->isLoading(), 10000);
        *script = readFile(versionFile(QStringLiteral("Windows_Server/run.pids"))).trimmed().toLongLong();
        // A QVERIFY here returns only from this helper, which is why the callers check
        // QTest::currentTestFailed() before going on.
        QVERIFY(*script > 0 && testsupport::isAlive(*script));
    }

    void pressStartAndWait()
    {
        QVERIFY(page->startButton()->isButtonEnabled());
        page->startButton()->press();
        QTRY_VERIFY_WITH_TIMEOUT(!page->startButton()->isLoading(), 10000);
    }

private Q_SLOTS:
    // Runs once before all cases: it starts the fake backend, points the service settings at it
    // and installs the seams that cleanupTestCase() removes.
    void initTestCase()
    {
        QVERIFY(backend.start());
        auto &env = QVDevEnvironmentValues::instance();
        env.serviceAPIUrl = backend.baseUrl();
        env.serviceAPIKey = QStringLiteral("anon");
        env.serviceFunctionsSecret = QStringLiteral("secret");
        // Captured console lines let cases assert on log output through capturedLines(); init()
        // clears them per case.
        testsupport::startCapturingConsole();
        file_logging::setRetentionProvider([] { return qint64(0); });
        // Every platform alert is recorded instead of shown, then answered with the next queued
        // answer, or Ok when the queue is empty.
        setPlatformAlertResponder([this](PlatformAlertKind kind, const QString &title, const QString &text) {
            alerts.append({kind, title, text});
            return answers.isEmpty() ? PlatformAlertAnswer::Ok : answers.takeFirst();
        });
    }

    // Removes the seams in turn, so nothing installed by this test outlives the run.
    void cleanupTestCase()
    {
        setPlatformAlertResponder({});
        testsupport::stopCapturingConsole();
        file_logging::setRetentionProvider({});
    }

    void init()
    {
        // The state is reset and then reloaded from the preferences store. The store keeps values
        // across cases, hence the explicit setters that follow.
        state->reset();
        state->initializePersistedState(PreferencesStore::instance());
        // A new root is made per case, so scripts and marker files from one case never reach the
        // next.
        root = std::make_unique<QTemporaryDir>();
        state->setDownloadsPath(root->path());
        // The store keeps what the previous case wrote.
        state->setCurrentGameVersion(VersionStruct());
        // No zone and server type 0 by default, so no server check runs unless a case sets a zone.
        setZone(QString(), 0);
        state->setIsAutoLaunchAdminApp(true);
        backend.clearRequests();
        // The device endpoint answers zone Z1 with server type 1. Cases that care still set the
        // zone themselves through setZone().
        backend.setReply(kDevices, FakeReply::json(QJsonArray{QJsonObject{
                                       {QStringLiteral("game_zone_code"), QStringLiteral("Z1")},
                                       {QStringLiteral("server_type"), 1}}}));
        backend.setReply(kReport, FakeReply::json(QJsonObject{}));
        // An empty release list, so the backend offers no versions of its own and the current
        // version is whatever the case sets.
        backend.setReply(kVersions, FakeReply::json(QJsonObject{{QStringLiteral("releases"), QJsonArray{}}}));
        // The default list: one available game and one unavailable one.
        setGames({game(1, true), game(2, false)});
        alerts.clear();
        answers.clear();
        testsupport::capturedLines().clear();
        serverChecks = 0;
        adapters = 1;
        auto &settings = GamesPageSettings::instance();
        // With a 10 s period, normally only the first server check runs within a case. Cases that
        // test polling shorten it.
        settings.serverCheckPeriod = std::chrono::milliseconds(10000);
        settings.launchWait = std::chrono::milliseconds(200);
        // The stub counts the call and then answers "not running, no error" on a later turn of the
        // event loop, as an asynchronous check would. It never answers synchronously inside the
        // call.
        settings.checkServer = [this](QObject *context, std::function<void(GameServerCheckResult)> done) {
            ++serverChecks;
            QMetaObject::invokeMethod(context, [done] { done({false, {}}); }, Qt::QueuedConnection);
        };
        // The stub also answers through a queued call, with whatever `adapters` holds at call
        // time.
        settings.countNetworkAdapters = [this](QObject *context, std::function<void(int)> done) {
            QMetaObject::invokeMethod(context, [this, done] { done(adapters); }, Qt::QueuedConnection);
        };
    }

    void cleanup()
    {
        ServerStartRun::instance()->stop(); // a case that failed midway
        // The next case must not see a run of the previous one still going, so cleanup waits up to
        // 10 s for it to end.
        QTRY_VERIFY_WITH_TIMEOUT(!ServerStartRun::instance()->isRunning(), 10000);
        // Restores the default pass budget after cases that forced one card per pass.
        TimedPasses::setBudgetForTesting(std::nullopt);
        // The window, page and cards are destroyed before the picture budget is restored below.
        window.reset();
        bounded_picture::setHeldBudgetForTesting(std::nullopt);
        // Default-constructed settings drop the stubs, which capture `this`, and the shortened
        // periods.
        GamesPageSettings::instance() = GamesPageSettings();
        // Lets events queued by the torn-down page run before the next case starts.
        QTest::qWait(0);
    }

    // --- lists --------------------------------------------------------------

    void lists_data()
    {
        // Each row gives the games reply, the expected number of cards in each list, the
        // unavailable list's heading and whether unavailable previews are gray.
        QTest::addColumn<QJsonArray>("games");
        QTest::addColumn<int>("availableCards");
        QTest::addColumn<int>("unavailableCards");
        QTest::addColumn<QString>("unavailableHeading"); // "" = not shown
        QTest::addColumn<bool>("gray");
        // The reply lists an unavailable game first, yet both available cards (ids 1 and 3) must
        // come before it. With both lists present, the second heading reads "Unavailable Games"
        // and unavailable previews are gray.
        QTest::newRow("both") << QJsonArray{game(2, false), game(1, true), game(3, true)} << 2 << 1
                              << QStringLiteral("Unavailable Games") << true;
        // A record with only an id counts as unavailable. With no available game, the heading over
        // the unavailable cards reads "Games" and their previews stay in colour.
        QTest::newRow("only unavailable, in colour")
            << QJsonArray{game(1, false), QJsonObject{{QStringLiteral("id"), 2}}} << 0 << 2
            << QStringLiteral("Games") << false;
        // No games: no cards and no unavailable heading.
        QTest::newRow("none") << QJsonArray{} << 0 << 0 << QString() << false;
    }
    void lists()
    {
        QFETCH(QJsonArray, games);
        QFETCH(int, availableCards);
        QFETCH(int, unavailableCards);
        QFETCH(QString, unavailableHeading);
        QFETCH(bool, gray);
        setGames(games);
        openPage();

        // Cards come back in list order, so the loop below can check the available-first order as
        // it counts.
        const auto cards = page->cards();
        int available = 0;
        int unavailable = 0;
        for (GameCardWidget *card : cards) {
            // Once an unavailable card has been counted, any later available card fails the
            // comparison with 0 below.
            if (card->isAvailable()) {
                // Available first: no available card after an unavailable one.
                QCOMPARE(unavailable, 0);
                ++available;
                // Only available cards get an info button; unavailable ones have none.
                QVERIFY(card->infoButton());
            } else {
                ++unavailable;
                QVERIFY(!card->infoButton());
                // Grayness depends on the row: gray only when an available list sits beside the
                // unavailable one.
                QCOMPARE(card->isPreviewGray(), gray);
            }
            QVERIFY(card->isVisibleTo(window.get()));
            QCOMPARE(card->trailerButton()->text(), std::optional<QString>(QStringLiteral("Watch Trailer")));
            QCOMPARE(card->badge()->text(), QStringLiteral("12+"));
            // The badge's text is shown as plain text, never interpreted as rich text.
            QCOMPARE(card->badge()->textFormat(), Qt::PlainText);
        }
        QCOMPARE(available, availableCards);
        QCOMPARE(unavailable, unavailableCards);
        // The available heading shows only when some available card exists.
        QCOMPARE(page->availableHeading()->isVisibleTo(window.get()), availableCards > 0);
        QCOMPARE(page->unavailableHeading()->isVisibleTo(window.get()), !unavailableHeading.isEmpty());
        if (!unavailableHeading.isEmpty())
            QCOMPARE(page->unavailableHeading()->text(), unavailableHeading);
        // The overlay stays hidden after a load, even when the list came back empty.
        QVERIFY(!page->loadingOverlay()->isVisible());
        // The load wrote its quoted "GamesPage reload" line to the console.
        QVERIFY(testsupport::capturedLines().contains(QStringLiteral("\"GamesPage reload\"")));
    }

    // A long list comes in passes (here one card each), the first on the next
    // turn of the event loop: the headings show the whole list at once, the
    // cards end whole and in order, and a new list while building replaces
    // the one before.
    void cardsComeInPasses()
    {
        openPage();
        // A zero budget makes each pass add one card, so five games take five passes.
        TimedPasses::setBudgetForTesting(std::chrono::milliseconds(0));
        // Builds the state's game records directly, bypassing the backend; the titles "Game <id>"
        // identify cards in the order checks.
        auto list = [](std::initializer_list<std::pair<int, bool>> games) {
            QList<GameMetadataStruct> out;
            for (const auto &[id, available] : games) {
                GameMetadataStruct record;
                record.setId(id);
                record.setIsAvailable(available);
                record.setTitle(QStringLiteral("Game %1").arg(id));
                out.append(record);
            }
            return out;
        };
        // Counts finished passes, one per card under the zero budget.
        QSignalSpy passes(page->cardPasses(), &TimedPasses::passEnded);
        // Right after the update no card exists yet, since the first pass runs on a later turn of
        // the event loop.
        state->update([&] { state->games = list({{1, true}, {2, false}, {3, true}, {4, true}, {5, false}}); });
        QCOMPARE(page->cards().size(), 0);
        // The headings reflect the whole new list at once, before any card is built.
        QVERIFY(page->unavailableHeading()->isVisibleTo(window.get()));
        QTRY_COMPARE(page->cards().size(), 5);
        // 5 passes for 5 cards: one pass per card.
        QCOMPARE(passes.size(), 5);
        QStringList shown;
        for (GameCardWidget *card : page->cards()) {
            shown << card->game().title();
            QCOMPARE(card->isPreviewGray(), !card->isAvailable());
        }
        // Available games keep their relative order (1, 3, 4), followed by the unavailable ones
        // (2, 5).
        QCOMPARE(shown, QStringList({"Game 1", "Game 3", "Game 4", "Game 2", "Game 5"}));

        // Two updates back to back: the second list must replace the first while it is still being
        // built.
        state->update([&] { state->games = list({{7, true}, {8, true}, {9, true}}); });
        state->update([&] { state->games = list({{10, false}, {11, false}}); });
        // Once the passes stop, only the last list's cards may remain.
        QTRY_VERIFY(!page->cardPasses()->isRunning());
        shown.clear();
        for (GameCardWidget *card : page->cards())
            shown << card->game().title();
        QCOMPARE(shown, QStringList({"Game 10", "Game 11"}));
        // Waits until the page's children hold only the two new card widgets, not merely cards(),
        // so cards of the replaced lists are gone too.
        QTRY_COMPARE(page->findChildren<GameCardWidget *>().size(), 2);
        // The last list has no available game, so its heading is hidden.
        QVERIFY(!page->availableHeading()->isVisibleTo(window.get()));
    }

    // No count caps the zone's games: past the lists' usual 200 every game
    // gets its card, in order, and the last one can be scrolled to.
    void everyGameOfTheZoneShown()
    {
        // 50 games more than qv::kListCards, the count that bounds other lists.
        const int total = qv::kListCards + 50;
        QJsonArray games;
        // Every tenth game is unavailable (ids 10, 20, ...), so both lists are long and
        // interleaved in the reply.
        for (int id = 1; id <= total; ++id)
            games.append(game(id, id % 10 != 0, QStringLiteral("Game %1").arg(id)));
        setGames(games);
        openPage();
        const auto cards = page->cards();
        QCOMPARE(int(cards.size()), total);
        QStringList shown;
        for (GameCardWidget *card : cards)
            shown << card->game().title();
        QStringList expected;
        // The first pass over ids collects the available titles and the second pass the
        // unavailable ones, giving "Game 1".."Game 9", "Game 11".., then "Game 10", "Game 20",
        // ....
        for (int pass = 0; pass < 2; ++pass)
            for (int id = 1; id <= total; ++id)
                if ((id % 10 != 0) == (pass == 0))
                    expected << QStringLiteral("Game %1").arg(id);
        QCOMPARE(shown, expected);
        GameCardWidget *last = cards.last();
        // Scrolls the area so the last card comes into the viewport.
        page->scrollArea()->ensureWidgetVisible(last);
        // The last card's rectangle in viewport coordinates, to test overlap with the viewport's
        // own rectangle.
        const QRect inViewport(last->mapTo(page->scrollArea()->viewport(), QPoint()), last->size());
        QVERIFY(page->scrollArea()->viewport()->rect().intersects(inViewport));
        QVERIFY(last->isVisibleTo(window.get()));
    }

    // Cards added below the view repaint none of the cards in it: as the list
    // grew a pass at a time, every pass repainted the whole view.
    void passesBelowTheViewRepaintNoCardInIt()
    {
        openPage();
        // One card per pass, so the 40 cards take 40 passes, most of them adding cards below the
        // view.
        TimedPasses::setBudgetForTesting(std::chrono::milliseconds(0));
        QList<GameMetadataStruct> games;
        for (int id = 1; id <= 40; ++id) {
            GameMetadataStruct record;
            record.setId(id);
            record.setIsAvailable(true);
            record.setTitle(QStringLiteral("Game %1").arg(id));
            games.append(record);
        }
        // Counts the paint events the watched widget receives. Returning false lets every event
        // through unchanged.
        struct PaintCount : QObject
        {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                paints += event->type() == QEvent::Paint ? 1 : 0;
                return false;
            }
        } first;
        state->update([&] { state->games = games; });
        // Lets a number of passes add cards before the first card is watched.
        QTRY_VERIFY(page->cards().size() >= 16);
        // A forced repaint shows the filter sees paints: exactly one is counted.
        page->cards().first()->installEventFilter(&first);
        page->cards().first()->repaint();
        QCOMPARE(first.paints, 1);
        // From here on, any paint of the first card comes from passes adding cards below it.
        first.paints = 0;
        QTRY_VERIFY(!page->cardPasses()->isRunning());
        QCOMPARE(page->cards().size(), 40);
        // One turn more, for a paint the last pass asked for.
        QObject marker;
        QSignalSpy turn(&marker, &QObject::objectNameChanged);
        QTimer::singleShot(0, &marker, [&] { marker.setObjectName(QStringLiteral("t")); });
        QVERIFY(turn.wait());
        // No pass after the watch began repainted the first card.
        QCOMPARE(first.paints, 0);
    }

    // No style sheet reaches the cards' widgets (a card's badge has one of
    // its own): the list's sheet held a style cache in each of them.
    void noStyleSheetReachesTheCards()
    {
        // The badge is the one widget with a style sheet of its own, so it is left out below.
        setGames({game(1, true), game(2, false)});
        openPage();
        QCOMPARE(page->cards().size(), 2);
        for (GameCardWidget *card : page->cards()) {
            // Every widget of the card, the card itself included.
            QList<QWidget *> widgets = card->findChildren<QWidget *>();
            widgets << card;
            for (QWidget *widget : std::as_const(widgets))
                if (widget != card->badge())
                    QVERIFY2(!widget->style()->inherits("QStyleSheetStyle"), widget->metaObject()->className());
        }
    }

    // --- pictures -----------------------------------------------------------

    // Games 1..count, each with a picture of its own at the backend, the size
    // a card shows (so each held picture is kPictureBytes), under paths no
    // earlier run fetched (the picture disk cache outlives a run). Returns
    // the pictures' paths by game id.
    QHash<int, QString> servePictures(int count)
    {
        // A solid-colour RGB32 picture exactly the preview size, encoded as PNG once and served
        // under every path.
        QImage image(kPictureSize, QImage::Format_RGB32);
        image.fill(QColor(40, 160, 90));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // A fresh UUID in the prefix keeps these paths from being found in the picture disk cache
        // left by an earlier run.
        const QString prefix = QStringLiteral("/pictures-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QHash<int, QString> paths;
        QJsonArray games;
        for (int id = 1; id <= count; ++id) {
            // For example, id 7 is served at "/pictures-<uuid>/7.png".
            const QString path = QStringLiteral("%1/%2.png").arg(prefix).arg(id);
            paths.insert(id, path);
            // Cacheable, as a picture host answers.
            FakeReply reply = FakeReply::text(png, 200, "image/png");
            reply.headers.append({QByteArray("Cache-Control"), QByteArray("max-age=3600")});
            backend.setReply(path, reply);
            QJsonObject record = game(id, true, QStringLiteral("Game %1").arg(id));
            // Each record points at its own picture through an absolute URL on the fake backend.
            record.insert(QStringLiteral("preview_img_url"), backend.baseUrl() + path);
            games.append(record);
        }
        setGames(games);
        return paths;
    }

    // Picture requests in the order the backend received them. paths.key() gives 0 for a path it
    // does not hold, and ids start at 1, so `> 0` keeps only picture paths.
    QStringList pictureRequests(const QHash<int, QString> &paths) const
    {
        QStringList out;
        for (const auto &request : backend.requests())
            if (paths.key(request.path) > 0)
                out << request.path;
        return out;
    }

    // A card counts as in view when any part of it overlaps the viewport, partly hidden cards
    // included.
    QList<GameCardWidget *> cardsInView() const
    {
        QList<GameCardWidget *> out;
        const QWidget *viewport = page->scrollArea()->viewport();
        for (GameCardWidget *card : page->cards())
            if (viewport->rect().intersects(QRect(card->mapTo(viewport, QPoint()), card->size())))
                out << card;
        return out;
    }

    // all_of is true for an empty list, so callers check that their list is non-empty before
    // relying on it.
    static bool showPictures(const QList<GameCardWidget *> &cards)
    {
        return std::all_of(cards.begin(), cards.end(),
                           [](GameCardWidget *card) { return !card->pictureView()->image().isNull(); });
    }

    // With room in the budget for the cards in view and a few more, not for
    // every card near the view: the cards in view show their pictures at the
    // end of a long list and again back at its top, the first ones from the
    // disk cache, and the pictures held never pass the budget.
    void picturesFollowTheViewWithinTheBudget()
    {
        // 120 games, each with its own picture path.
        const QHash<int, QString> paths = servePictures(kPictureGames);
        // Room for 7 pictures: 7 * 279,000 = 1,953,000 bytes held at most.
        bounded_picture::setHeldBudgetForTesting(kBudgetPictures * kPictureBytes);
        // The peak is measured from here, so only this case's pictures count toward the final
        // check.
        bounded_picture::resetPeakHeld();
        openPage();
        const QList<GameCardWidget *> cards = page->cards();
        QScrollBar *bar = page->scrollArea()->verticalScrollBar();
        const QList<GameCardWidget *> first = cardsInView();
        // Fewer cards in view than the budget holds, so all of them can show their pictures at
        // once.
        QVERIFY(!first.isEmpty() && first.size() < kBudgetPictures);
        QTRY_VERIFY(showPictures(first));
        // The budget is the cap: cards near the view wait for room.
        QTRY_VERIFY(std::any_of(cards.begin(), cards.end(),
                                [](GameCardWidget *card) { return card->pictureView()->isWaitingForRoom(); }));

        // Jumps to the list's end, putting a different set of cards in view.
        bar->setValue(bar->maximum());
        const QList<GameCardWidget *> last = cardsInView();
        // The end of the list shows other cards than the top, so the first cards have left the
        // view.
        QVERIFY(!last.isEmpty() && last.size() < kBudgetPictures && !last.contains(first.first()));
        QTRY_VERIFY(showPictures(last));
        // Cards that left the view gave up their held pictures to make room.
        for (GameCardWidget *card : first)
            QVERIFY(!card->isPictureHeld() && card->pictureView()->image().isNull());

        // Back at the top, the first cards must show their pictures again.
        bar->setValue(0);
        QTRY_VERIFY(showPictures(first));
        // Still one request each: the second showing came from the disk cache (the replies carry
        // max-age=3600), not from the backend.
        for (GameCardWidget *card : first)
            QCOMPARE(backend.requestsTo(paths.value(card->game().id())).size(), 1);
        // The peak of held bytes across the whole case stayed within the budget.
        QVERIFY2(bounded_picture::peakHeldBytes() <= bounded_picture::heldBudget(),
                 qPrintable(QStringLiteral("%1 held").arg(bounded_picture::peakHeldBytes())));
    }

    // Pictures load nearest the view first, a few at a time; a card that
    // leaves the view's side before its turn is never fetched.
    void picturesLoadNearestFirst()
    {
        // 120 picture paths. The first quarter (ids 1..30) are then made to hang, so their loads
        // hold their slots.
        const QHash<int, QString> paths = servePictures(kPictureGames);
        // The first cards' pictures never answer: the loads hold their slots
        // and the other cards near the top wait.
        for (int id = 1; id <= kPictureGames / 4; ++id)
            backend.setReply(paths.value(id), FakeReply::hang());
        openPage();
        const QList<GameCardWidget *> cards = page->cards();
        // Hung loads keep their slots, so exactly kLoadsAtOnce requests are made and no more.
        QTRY_COMPARE(pictureRequests(paths).size(), QVNetworkImageView::kLoadsAtOnce);
        const QList<GameCardWidget *> first = cardsInView();
        // Tells whether a requested path belongs to one of the given cards.
        auto inView = [&](const QList<GameCardWidget *> &cards, const QString &path) {
            return std::any_of(cards.begin(), cards.end(),
                               [&](GameCardWidget *card) { return paths.value(card->game().id()) == path; });
        };
        // Every request made so far is for a card in the first view: loads start nearest the view.
        for (const QString &path : pictureRequests(paths))
            QVERIFY2(inView(first, path), qPrintable(path));
        // A card with an id past kLoadsAtOnce already counts as loading while the slots are held.
        QVERIFY(std::any_of(cards.begin(), cards.end(), [](GameCardWidget *card) {
            return card->pictureView()->isLoading() && card->game().id() > QVNetworkImageView::kLoadsAtOnce;
        }));

        QScrollBar *bar = page->scrollArea()->verticalScrollBar();
        // At the end of the list, the cards in view there must load and the hung ones at the top
        // must stop.
        bar->setValue(bar->maximum());
        const QList<GameCardWidget *> last = cardsInView();
        QTRY_VERIFY(showPictures(last));
        // Once the top cards leave the view's side, none is still loading, the hung loads
        // included.
        QTRY_VERIFY(std::none_of(cards.begin(), cards.end(),
                                 [](GameCardWidget *card) { return card->pictureView()->isLoading(); }));
        const QStringList requests = pictureRequests(paths);
        // At the list's end the cards in view load before those above them.
        for (const QString &path : requests.mid(QVNetworkImageView::kLoadsAtOnce, QVNetworkImageView::kLoadsAtOnce))
            QVERIFY2(inView(last, path), qPrintable(path));
        // The 30 cards at the top got kLoadsAtOnce requests in all, the initial hung ones: no
        // other top card was fetched before it left.
        int toTheFirstCards = 0;
        for (int id = 1; id <= kPictureGames / 4; ++id)
            toTheFirstCards += int(backend.requestsTo(paths.value(id)).size());
        QCOMPARE(toTheFirstCards, QVNetworkImageView::kLoadsAtOnce);
    }

    void reloadWithGamesListedShowsNoOverlay()
    {
        openPage();
        QCOMPARE(page->cards().size(), 2);
        // The reload's games reply hangs, so loading stays on for the rest of the case.
        backend.setReply(kGames, FakeReply::hang());
        page->reloadButton()->press();
        // The press sets loading at once, before any reply, and the reload button spins.
        QVERIFY(state->isDataLoading);
        QVERIFY(page->reloadButton()->isLoading());
        // With cards already listed, the loading overlay stays hidden during the reload.
        QVERIFY(!page->loadingOverlay()->isVisible());
        // Two games requests: one from opening the page and one from the reload.
        QTRY_VERIFY(!backend.requestsTo(kGames).isEmpty() && backend.requestsTo(kGames).size() == 2);

        // An empty list while loading shows the overlay.
        state->update([&] { state->games.clear(); });
        // Clearing the list while still loading brings the overlay up.
        QVERIFY(page->loadingOverlay()->isVisible());
    }

    void hoverFramesFollowTheGameId()
    {
        // Game 5 appears twice, once available and once unavailable. With available cards first,
        // the order is 5, 6, then the unavailable 5.
        setGames({game(5, true), game(5, false), game(6, true)});
        openPage();
        const auto cards = page->cards();
        QCOMPARE(cards.size(), 3);
        // Entering the available game 5 card must hover the unavailable game 5 card too, but not
        // game 6.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(cards.at(0), &enter);
        QVERIFY(cards.at(0)->isHovered());
        QVERIFY(cards.at(2)->isHovered()); // the unavailable card of the same id
        QVERIFY(!cards.at(1)->isHovered());
        QEvent leave(QEvent::Leave);
        // Leaving one card clears the hover on every card sharing its id.
        QApplication::sendEvent(cards.at(0), &leave);
        for (GameCardWidget *card : cards)
            QVERIFY(!card->isHovered());
    }

    // Scrolled to the end, no button of a card lies under the Start or Stop
    // panel, and the panels leave the list's scroll bar free.
    void panelsCoverNoCard_data()
    {
        // Each row sets the window size and whether the server counts as running, which shows the
        // running line.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("serverRunning");
        QTest::newRow("1024x800") << QSize(1024, 800) << false;
        QTest::newRow("1920x1080") << QSize(1920, 1080) << false;
        QTest::newRow("1920x1080, server running") << QSize(1920, 1080) << true;
    }
    void panelsCoverNoCard()
    {
        QFETCH(QSize, size);
        QFETCH(bool, serverRunning);
        QJsonArray games;
        // Eight available games: enough to fill rows and need scrolling at these sizes.
        for (int id = 1; id <= 8; ++id)
            games.append(game(id, true, QStringLiteral("Game %1").arg(id)));
        setGames(games);
        openPage();
        // The size is changed after opening, and the wait confirms the page took it before layout
        // is checked.
        window->resize(size);
        QTRY_COMPARE(page->size(), size);
        // The model is set directly and refresh() applied, without going through a server check.
        page->model()->isServerRunning = serverRunning;
        page->refresh();
        QCOMPARE(page->runningIndicator()->isVisible(), serverRunning);
        // Flushes pending layout requests, so the geometry read below is final.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QScrollBar *bar = page->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());

        // A widget's rectangle in window coordinates, so panels, buttons and viewport compare in
        // one space.
        const auto place = [this](const QWidget *w) { return QRect(w->mapTo(window.get(), QPoint()), w->size()); };
        const QList<QRect> panels{place(page->startPanel()), place(page->stopPanel())};
        const QRect viewport = place(page->scrollArea()->viewport());
        int seen = 0;
        for (GameCardWidget *card : page->cards()) {
            for (const QWidget *button : {static_cast<QWidget *>(card->trailerButton()),
                                          static_cast<QWidget *>(card->infoButton())}) {
                // Only the part of a button inside the viewport counts; buttons scrolled out of it
                // are skipped.
                const QRect shown = place(button) & viewport;
                if (shown.isEmpty())
                    continue;
                ++seen;
                for (const QRect &panel : panels)
                    QVERIFY2(!shown.intersects(panel), qPrintable(card->game().title()));
            }
        }
        // The last card's trailer button is fully inside the viewport, proving the scroll reached
        // the end.
        QVERIFY(viewport.contains(place(page->cards().last()->trailerButton())));
        // Guards against a pass where no button was visible and nothing was checked.
        QVERIFY(seen > 0);
        // The scroll bar is checked only when shown: no panel may overlap it.
        if (bar->isVisible()) {
            for (const QRect &panel : panels)
                QVERIFY(!place(bar).intersects(panel));
        }
        // Four cards a row where four fit, the scroll bar shown or not.
        if (size.width() == 1920)
            QCOMPARE(page->cards().at(3)->y(), page->cards().at(0)->y());
    }

    // "The server is running" appears in room kept for it: the Start and Stop
    // panels stay under the pointer, so a click meant for Stop still hits it.
    void panelsStayWhenTheRunningLineShows()
    {
        openPage();
        const auto place = [this](const QWidget *w) { return QRect(w->mapTo(window.get(), QPoint()), w->size()); };
        // Settles layout before the panels' places are recorded.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QRect start = place(page->startPanel());
        const QRect stop = place(page->stopPanel());
        page->model()->isServerRunning = true;
        page->refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(page->runningIndicator()->isVisible());
        QCOMPARE(place(page->startPanel()), start);
        QCOMPARE(place(page->stopPanel()), stop);
        // The running line appears below the Stop panel, inside the window, while both panels keep
        // their places.
        QVERIFY(place(page->runningIndicator()).top() > stop.bottom());
        QVERIFY(window->rect().contains(place(page->runningIndicator())));
        // Hiding the running line again leaves the Stop panel where it was.
        page->model()->isServerRunning = false;
        page->refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(place(page->stopPanel()), stop);
    }

    // The panels' shadows are the column's paint: under the Stop panel a
    // shadow, beyond its reach none, and after a resize the same at the new edge.
    void panelShadowsFollowTheirPanels()
    {
        openPage();
        QWidget *stop = page->stopPanel();
        // The gray level of the window's pixel at the Stop panel's horizontal middle, `dy` rows
        // below its last row.
        const auto grayBelow = [this, stop](int dy) {
            const QPoint at = stop->mapTo(window.get(), QPoint(stop->width() / 2, stop->height() - 1 + dy));
            return qGray(window->grab().toImage().pixel(at));
        };
        // 3 px below the panel the shadow darkens the pixel by more than 2 levels compared with 20
        // px below, past its reach.
        QVERIFY2(grayBelow(3) + 2 < grayBelow(20), qPrintable(QStringLiteral("%1 %2").arg(grayBelow(3)).arg(grayBelow(20))));
        // Making the panel 20 px taller moves its bottom edge; the shadow must follow to the new
        // edge.
        stop->setFixedSize(stop->width(), stop->height() + 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTRY_VERIFY2(grayBelow(3) + 2 < grayBelow(20),
                     qPrintable(QStringLiteral("%1 %2").arg(grayBelow(3)).arg(grayBelow(20))));
    }

    // A repaint of thin bands (a frame of the Start rainbow asks for its
    // outline's) paints the panels' shadows there as a whole repaint does.
    void panelShadowsInBands()
    {
        openPage();
        // Rendered by region, Qt 6.4 draws a widget under an effect out of place.
        page->startButton()->setGraphicsEffect(nullptr);
        // The column holding both panels, whose paint includes their shadows.
        QWidget *column = page->startPanel()->parentWidget();
        // The whole column painted at once, as the reference; premultiplied ARGB to compare with
        // the band render pixel for pixel.
        const QImage whole = column->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Bands 40x8 every 60 px across and 16 px down: (0,0,40,8), (60,0,40,8), ..., then
        // (0,16,40,8), and so on.
        QRegion bands;
        for (int y = 0; y < column->height(); y += 16)
            for (int x = 0; x < column->width(); x += 60)
                bands += QRect(x, y, 40, 8);
        // A transparent canvas, so pixels the band render leaves alone stay zero and a missing
        // shadow shows as a mismatch.
        QImage pieces(whole.size(), QImage::Format_ARGB32_Premultiplied);
        pieces.fill(Qt::transparent);
        // Renders only the bands, as a repaint of thin strips would.
        column->render(&pieces, QPoint(), bands);
        int shadowPixels = 0;
        // Only band pixels inside the column are compared.
        for (const QRect &r : bands & column->rect()) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left(); x <= r.right(); ++x) {
                    // The panels themselves are skipped; the shadows and the background around
                    // them are compared.
                    if (page->startPanel()->geometry().contains(x, y) || page->stopPanel()->geometry().contains(x, y))
                        continue;
                    QVERIFY2(pieces.pixel(x, y) == whole.pixel(x, y),
                             qPrintable(QStringLiteral("%1,%2: %3, whole %4").arg(x).arg(y)
                                            .arg(pieces.pixel(x, y), 0, 16).arg(whole.pixel(x, y), 0, 16)));
                    // Non-transparent pixels outside the panels are counted as shadow pixels.
                    shadowPixels += qAlpha(whole.pixel(x, y)) != 0;
                }
            }
        }
        // More than 100 such pixels, so the comparison really covered shadows and not only empty
        // background.
        QVERIFY2(shadowPixels > 100, qPrintable(QString::number(shadowPixels)));
    }

    // Hovering Start thickens its rainbow frame from 2 to 3: the frame's mask
    // is taken again, though only the child's paint changed.
    void startFrameThickensOnHover()
    {
        // With a version set, the Start rainbow animates.
        setVersion(true);
        openPage();
        QVERIFY(page->startRainbow()->animate());
        // Stopping the clock holds the rainbow still, so grabs before and after hover differ only
        // by the frame's thickness.
        page->startRainbow()->clock()->stop();
        QWidget *panel = page->startPanel();
        // The spread between the highest and lowest channel of the pixel at row 2, top middle:
        // near 0 for gray, high for a saturated colour. A frame 2 px thick covers rows 0 and 1
        // only; at 3 px it reaches row 2, so the spread jumps.
        const auto spread = [panel] {
            const QColor c = panel->grab().toImage().pixelColor(panel->width() / 2, 2);
            return qMax(c.red(), qMax(c.green(), c.blue())) - qMin(c.red(), qMin(c.green(), c.blue()));
        };
        const int plain = spread();
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(panel, &enter);
        // Hover raises the spread by more than 60.
        QTRY_VERIFY2(spread() > plain + 60, qPrintable(QStringLiteral("%1 %2").arg(plain).arg(spread())));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(panel, &leave);
        // Leaving restores the same pixel exactly.
        QTRY_COMPARE(spread(), plain);
    }

    // At full screen the Start panel lies over a card: a frame of its rainbow
    // repaints the panel's cover alone, none of the card's widgets under it,
    // and a change under the panel's round corners shows there.
    void startFrameRepaintsNotTheCardUnder()
    {
        QJsonArray games;
        for (int id = 1; id <= 8; ++id)
            games.append(game(id, true, QStringLiteral("Game %1").arg(id)));
        setGames(games);
        setVersion(true);
        openPage();
        // At 1920x1080 the Start panel lies over a card.
        window->resize(1920, 1080);
        QTRY_COMPARE(page->size(), QSize(1920, 1080));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The shimmer crossing the Start button repaints what lies under it too.
        page->startButton()->setGraphicsEffect(nullptr);
        // A widget's rectangle in window coordinates, to find which card the panel overlaps.
        const auto place = [this](const QWidget *w) { return QRect(w->mapTo(window.get(), QPoint()), w->size()); };
        const QRect panel = place(page->startPanel());
        GameCardWidget *under = nullptr;
        // The last card in list order that overlaps the panel is watched.
        for (GameCardWidget *card : page->cards())
            if (place(card).intersects(panel))
                under = card;
        QVERIFY(under);
        // The cover is a child of the Start panel and must be shown before frames are counted.
        auto *cover = page->startPanel()->findChild<StartFrameCover *>();
        QVERIFY(cover);
        QTRY_VERIFY(cover->isVisible());

        // Counts paints per watched widget without consuming any event.
        struct PaintCount : QObject {
            QHash<QObject *, int> paints;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    ++paints[watched];
                return false;
            }
        } count;
        QList<QWidget *> cardWidgets = under->findChildren<QWidget *>();
        cardWidgets << under;
        // Every widget of the card under the panel is watched, as well as the cover.
        for (QWidget *w : std::as_const(cardWidgets))
            w->installEventFilter(&count);
        cover->installEventFilter(&count);
        QVariantAnimation *clock = page->startRainbow()->clock();
        // The clock is stopped and then driven by hand, so each step is one frame of the rainbow.
        clock->stop();
        // 20 frames, 50 ms of animation apart, with 20 ms of real time after each for the paint to
        // happen.
        const auto stepThrough = [clock] {
            for (int step = 1; step <= 20; ++step) {
                clock->setCurrentTime(step * 50);
                QTest::qWait(20);
            }
        };
        // A slow machine may still be laying out and taking the cover's first
        // picture: one pass to settle.
        stepThrough();
        count.paints.clear();
        // The baseline of pictures the cover has taken, so only this second pass's pictures count.
        const int takenBefore = cover->picturesTaken();
        stepThrough();
        // The card is painted only into a new picture of the cover (taken when
        // something under it changed), never for a frame of the ink.
        const int taken = cover->picturesTaken() - takenBefore;
        // At most one new picture during the 20 frames.
        QVERIFY2(taken <= 1, qPrintable(QString::number(taken)));
        // Each card widget was painted no more often than the cover took a picture, so never for a
        // frame alone.
        for (QWidget *w : std::as_const(cardWidgets))
            QVERIFY2(count.paints.value(w) <= taken,
                     qPrintable(QStringLiteral("%1 painted %2 times, %3 pictures taken")
                                    .arg(QString::fromLatin1(w->metaObject()->className()))
                                    .arg(count.paints.value(w))
                                    .arg(taken)));
        // The cover itself painted for at least half of the 20 frames.
        QVERIFY2(count.paints.value(cover) >= 10, qPrintable(QString::number(count.paints.value(cover))));

        // The card under the top left corner goes: the corner shows what is
        // under it now, as the window without the cover does.
        // (3, 3): outside the round fill, inside the band the ink repaints.
        const QPoint corner = panel.topLeft() + QPoint(3, 3);
        // (3, 3) in the cover's own coordinates must lie inside its mask, so the cover paints that
        // corner pixel.
        QVERIFY(cover->mask().contains(QPoint(3, 3)));
        // The corner's colour while the card is still under it.
        const QRgb withCard = window->grab().toImage().pixel(corner);
        const int before = cover->picturesTaken();
        // Hiding the card changes what lies under the cover, which must make it take a new
        // picture.
        under->hide();
        QTRY_VERIFY(cover->picturesTaken() > before);
        // Gives the new picture time to be painted before the grab.
        QTest::qWait(50);
        const QRgb shown = window->grab().toImage().pixel(corner);
        // Without the cover, the grab shows what is really under the corner now.
        cover->hide();
        const QRgb truth = window->grab().toImage().pixel(corner);
        // The corner really changes when the card goes; otherwise the comparison below would prove
        // nothing.
        QVERIFY2(withCard != truth, qPrintable(QStringLiteral("%1 %2 %3").arg(withCard, 0, 16).arg(shown, 0, 16).arg(truth, 0, 16)));
        // With the cover back on top, the corner shows the same colour as the window without it.
        QCOMPARE(QColor(shown), QColor(truth));
    }

    void cardDialogs()
    {
        openPage();
        GameCardWidget *card = page->cards().first();
        QVERIFY(card->isAvailable());
        // The trailer button spins while the trailer dialog is open.
        card->trailerButton()->press();
        // Dialogs open on the window are found through their hosts; exactly one must be open.
        auto hosts = DialogHost::openHosts(window.get());
        QCOMPARE(hosts.size(), 1);
        // The trailer dialog's box is the window's full size.
        QCOMPARE(hosts.first()->boxGeometry().size(), window->size());
        QVERIFY(card->trailerButton()->isLoading());
        hosts.first()->closeDialog();
        QVERIFY(!card->trailerButton()->isLoading());

        card->infoButton()->press();
        hosts = DialogHost::openHosts(window.get());
        QCOMPARE(hosts.size(), 1);
        // The info dialog's box is 95% of each side, rounded: 1280x900 gives 1216x855.
        QCOMPARE(hosts.first()->boxGeometry().size(), QSize(qRound(window->width() * 0.95), qRound(window->height() * 0.95)));
        const auto labels = hosts.first()->findChildren<QLabel *>();
        // One of the info dialog's labels carries the game's title, "Game" from game()'s default.
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [](const QLabel *label) { return label->text() == QStringLiteral("Game"); }));
        hosts.first()->closeDialog();
    }

    void startPanelLook()
    {
        // No version when the page is first drawn: no rainbow, a transparent
        // shimmer that stays transparent once a version is chosen.
        openPage();
        // The page's named animations include the Start button's page-load shimmer.
        const auto &animations = page->animationsMap();
        QVERIFY(animations.contains(QStringLiteral("buttonOnPageLoadAnimation")));
        const auto shimmer = animations.value(QStringLiteral("buttonOnPageLoadAnimation")).effects().first();
        // The shimmer's band is fully transparent.
        QCOMPARE(shimmer.bandColor().alpha(), 0);
        // No version yet: no rainbow, though Start is still enabled.
        QVERIFY(!page->startRainbow()->animate());
        QVERIFY(page->startButton()->isButtonEnabled());
        setVersion(true);
        // An empty update makes the page refresh against the new version.
        state->update([] {});
        QVERIFY(page->startRainbow()->animate());
        // The rainbow now runs while the shimmer stays transparent.
        QCOMPARE(shimmer.bandColor().alpha(), 0);
    }

    // --- Start --------------------------------------------------------------

    void start_data()
    {
        // Each row sets the version, zone, auto-launch, adapter count and admin client, queues
        // answers, and expects the two markers and the alert titles.
        QTest::addColumn<bool>("synchronized");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<int>("serverType");
        QTest::addColumn<bool>("autoLaunch");
        QTest::addColumn<int>("adapterCount");
        QTest::addColumn<bool>("adminClientPresent");
        QTest::addColumn<QList<PlatformAlertAnswer>>("answersGiven");
        QTest::addColumn<QString>("runArgs");   // what Run.bat got; "" = never ran
        QTest::addColumn<QString>("adminRan");  // "after" the script, "alone", "" = never
        QTest::addColumn<QStringList>("alertTitles");

        using A = QList<PlatformAlertAnswer>;
        // An unsynchronised version: Start fails with "Failed" and nothing runs.
        QTest::newRow("not synchronised") << false << "Z1" << 1 << true << 1 << true << A{} << "" << ""
                                          << QStringList{QStringLiteral("Failed")};
        // Local server with one adapter: Run.bat gets `logDisabled`, then the admin client runs
        // and finds run.args ("after").
        QTest::newRow("local server, one adapter") << true << "Z1" << 1 << true << 1 << true << A{}
                                                   << "1\nlogDisabled\n" << "after\n" << QStringList{};
        // Two adapters raise "Network Issue"; Cancel runs nothing.
        QTest::newRow("two adapters, declined")
            << true << "Z1" << 1 << true << 2 << true << A{PlatformAlertAnswer::Cancel} << "" << ""
            << QStringList{QStringLiteral("Network Issue")};
        // Two adapters confirmed with Ok and auto-launch off: Run.bat runs, the admin client does
        // not.
        QTest::newRow("two adapters, confirmed")
            << true << "Z1" << 1 << false << 2 << true << A{PlatformAlertAnswer::Ok} << "1\nlogDisabled\n" << ""
            << QStringList{QStringLiteral("Network Issue")};
        // No zone code: no server start and no adapter alert even with 3 adapters; the admin
        // client runs alone.
        QTest::newRow("no zone code: admin client only")
            << true << "" << 1 << true << 3 << true << A{} << "" << "alone\n" << QStringList{};
        // Server type 0 with auto-launch off: nothing runs and no alert comes.
        QTest::newRow("server elsewhere, auto-launch off")
            << true << "Z1" << 0 << false << 1 << true << A{} << "" << "" << QStringList{};
        // Server type 0 with auto-launch on and no admin client file: one "Error" alert, whose
        // text starts with "Error: ".
        QTest::newRow("missing admin client")
            << true << "Z1" << 0 << true << 1 << false << A{} << "" << "" << QStringList{QStringLiteral("Error")};
    }
    void start()
    {
        QFETCH(bool, synchronized);
        QFETCH(QString, zone);
        QFETCH(int, serverType);
        QFETCH(bool, autoLaunch);
        QFETCH(int, adapterCount);
        QFETCH(bool, adminClientPresent);
        QFETCH(QList<PlatformAlertAnswer>, answersGiven);
        QFETCH(QString, runArgs);
        QFETCH(QString, adminRan);
        QFETCH(QStringList, alertTitles);

        // Writes the version folder, with or without the admin client as the row asks.
        writeVersionFolder(adminClientPresent);
        setVersion(synchronized);
        setZone(zone, serverType);
        state->setIsAutoLaunchAdminApp(autoLaunch);
        adapters = adapterCount;
        openPage();
        // With a zone, the first server check must finish before Start is pressed; without one, no
        // check ever runs.
        if (!zone.isEmpty())
            QTRY_VERIFY(page->model()->serverCheckResult.has_value());
        // Answers are queued only now, so nothing raised while opening could consume them.
        answers = answersGiven;

        page->startButton()->press();
        // Start spins only for a synchronised version; an unsynchronised one fails within the
        // press.
        QCOMPARE(page->startButton()->isLoading(), synchronized);
        QTRY_VERIFY_WITH_TIMEOUT(!page->startButton()->isLoading(), 10000);
        // The admin client's marker can appear after the button stops spinning, so it is waited
        // for separately.
        if (!adminRan.isEmpty())
            QTRY_VERIFY(QFile::exists(versionFile(QStringLiteral("Windows_Admin/admin.ran"))));
        QTRY_COMPARE(titles(alerts), alertTitles);

        // Exact contents: argument count and arguments, or "" when Run.bat never ran.
        QCOMPARE(readFile(versionFile(QStringLiteral("Windows_Server/run.args"))), runArgs);
        QCOMPARE(readFile(versionFile(QStringLiteral("Windows_Admin/admin.ran"))), adminRan);
        // Start never runs Kill.bat, in any row.
        QVERIFY(!QFile::exists(versionFile(QStringLiteral("Windows_Server/kill.ran"))));
        // Every launch dialog has closed by the end of the run.
        QVERIFY(DialogHost::openHosts(window.get()).isEmpty());
        QCOMPARE(page->model()->isLaunching, false);
        if (zone.isEmpty())
            QCOMPARE(serverChecks, 0);
        // An "Error" alert's text starts with "Error: ".
        if (!alerts.isEmpty() && alerts.first().title == QStringLiteral("Error"))
            QVERIFY2(alerts.first().text.startsWith(QStringLiteral("Error: ")), qPrintable(alerts.first().text));
        // Stop turns red only for what this page started and what still runs.
        QCOMPARE(page->model()->isAdminAppRunning, !adminRan.isEmpty());
        // Stop gets this fill colour exactly when the server or the admin client counts as
        // running.
        QCOMPARE(page->stopButton()->button()->fillColor() == QColor::fromRgba(0xFFE81134),
                 page->model()->isServerRunning || page->model()->isAdminAppRunning);
        // The declined "Network Issue" row is the only one with that alert and no Run.bat run.
        if (alertTitles == QStringList{QStringLiteral("Network Issue")} && runArgs.isEmpty()) {
            // Declined: taken as running until the next check says otherwise.
            QVERIFY(page->model()->isServerRunning);
            QVERIFY(!page->startButton()->isButtonEnabled());
        }
    }

    void startRefusesAVersionFolderOutsideTheRoot()
    {
        writeVersionFolder();
        // A system name leading out of the downloads root through "..": Start must refuse before
        // running anything.
        setVersion(true, QStringLiteral("../escape"));
        setZone(QStringLiteral("Z1"), 1);
        openPage();
        page->startButton()->press();
        QTRY_VERIFY(!page->startButton()->isLoading());
        QCOMPARE(titles(alerts), QStringList{QStringLiteral("Error")});
        // The refusal names the folder as not a valid folder name, and nothing is marked as
        // launching or running.
        QVERIFY(alerts.first().text.contains(QStringLiteral("not a valid folder name")));
        QVERIFY(!page->model()->isLaunching && !page->model()->isServerRunning);
        QVERIFY(DialogHost::openHosts(window.get()).isEmpty());
    }

    // --- Stop ---------------------------------------------------------------

    void stop_data()
    {
        // Each row sets whether a current version exists, the answer to "Kill Game", and whether
        // Kill.bat should run.
        QTest::addColumn<bool>("hasVersion");
        QTest::addColumn<PlatformAlertAnswer>("answer");
        QTest::addColumn<bool>("killRuns");
        // Only Ok with a current version runs Kill.bat.
        QTest::newRow("OK runs Kill.bat") << true << PlatformAlertAnswer::Ok << true;
        QTest::newRow("Cancel runs nothing") << true << PlatformAlertAnswer::Cancel << false;
        QTest::newRow("no current version") << false << PlatformAlertAnswer::Ok << false;
    }
    void stop()
    {
        QFETCH(bool, hasVersion);
        QFETCH(PlatformAlertAnswer, answer);
        QFETCH(bool, killRuns);
        writeVersionFolder();
        if (hasVersion)
            setVersion(true);
        setZone(QStringLiteral("Z1"), 1);
        openPage();
        QTRY_VERIFY(page->model()->serverCheckResult.has_value());
        // Both flags are set directly so Stop has something to stop, and refresh() applies them.
        page->model()->isServerRunning = true;
        page->model()->isAdminAppRunning = true;
        page->refresh();
        // One answer, for the single "Kill Game" confirmation.
        answers = {answer};
        page->stopButton()->press();
        // The confirmation is raised within the press, and as an Ok/Cancel alert.
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().title, QStringLiteral("Kill Game"));
        QCOMPARE(alerts.first().kind, PlatformAlertKind::OkCancel);
        const QString marker = versionFile(QStringLiteral("Windows_Server/kill.ran"));
        // The kill script is started within the press, and its start logged.
        const bool started = !testsupport::capturedLines().filter(QStringLiteral("Kill.bat")).isEmpty();
        QCOMPARE(started, killRuns);
        // The model records the kill script's path only when it was run.
        QCOMPARE(page->model()->killScriptPath.has_value(), killRuns);
        if (killRuns) {
            QTRY_VERIFY(QFile::exists(marker));
            // The script's output ends up logged under the quoted "Output" line.
            QTRY_VERIFY(testsupport::capturedLines().contains(QStringLiteral("\"Output\"")));
        }
        const bool confirmed = answer == PlatformAlertAnswer::Ok;
        // Ok clears both running flags and Cancel keeps them, even when no kill script could run.
        QCOMPARE(page->model()->isServerRunning, !confirmed);
        QCOMPARE(page->model()->isAdminAppRunning, !confirmed);
        QCOMPARE(alerts.size(), 1);
        // Without a version, Stop logs that it had no kill script to run.
        if (!hasVersion)
            QVERIFY(testsupport::capturedLines().contains(
                QStringLiteral("Stop: no current version, no kill script to run")));
    }

    // --- a start script that is still running ----------------------------------

    // Run.bat records its pid, waits for "go", then starts the stand-in server
    // (a child left running) and ends. Its dialog is closed while it waits.
    void startScriptOutlivingItsDialog_data()
    {
        // What the operator does while the script waits for "go".
        QTest::addColumn<QString>("step"); // what the operator does while the script waits
        // Stop while the script waits: the script and everything in its process group end.
        QTest::newRow("Stop ends the script and its group") << QStringLiteral("stop");
        // A second Start while the script runs: nothing new runs.
        QTest::newRow("a second Start runs nothing") << QStringLiteral("start again");
        // Stop after the script has ended: the server it started is left running.
        QTest::newRow("Stop after it ended leaves its server") << QStringLiteral("stop after the end");
    }
    void startScriptOutlivingItsDialog()
    {
        QFETCH(QString, step);
        qint64 script = 0;
        // The body appends its pid to run.pids, prints "waiting", then polls every 20 ms for "go".
        // It then starts `sleep 30` in the background as the server, writes that pid to
        // server.pid, and ends.
        leaveStartScriptRunning("d=$(dirname \"$0\")\necho $$ >> \"$d/run.pids\"\necho waiting\n"
                                "while [ ! -e \"$d/go\" ]; do sleep 0.02; done\n"
                                "sleep 30 &\necho $! > \"$d/server.pid\"\n",
                                &script);
        // The helper's QVERIFY returns only from the helper, so a failure there must stop this
        // case here.
        if (QTest::currentTestFailed())
            return;
        const QString pids = versionFile(QStringLiteral("Windows_Server/run.pids"));
        // The server check finds no server yet; the script still runs.
        page->model()->isServerRunning = false;
        page->refresh();
        // The run still counts as going with its dialog closed.
        QVERIFY(ServerStartRun::instance()->isRunning());
        // Recorded before any step: the "start again" step expects Start not to be offered while
        // the script runs.
        const bool startOffered = page->startButton()->isButtonEnabled();
        const QString go = versionFile(QStringLiteral("Windows_Server/go"));
        const QString serverPid = versionFile(QStringLiteral("Windows_Server/server.pid"));

        // Start is pressed while the script runs and the script is then released. run.pids still
        // holding the single first pid shows the press started no second Run.bat.
        if (step == QStringLiteral("start again")) {
            page->startButton()->press();
            testsupport::writeScriptFile(go, "", false);
            QTRY_VERIFY_WITH_TIMEOUT(!ServerStartRun::instance()->isRunning(), 10000);
            QCOMPARE(readFile(pids).trimmed(), QString::number(script));
            QVERIFY(DialogHost::openHosts(window.get()).isEmpty());
            QVERIFY(!startOffered);
            // Start is offered again once the run has ended.
            QTRY_VERIFY(page->startButton()->isButtonEnabled());
            ::kill(pid_t(readFile(serverPid).trimmed().toLongLong()), SIGKILL);
            return;
        }
        // The script is released and allowed to finish before Stop is pressed.
        if (step == QStringLiteral("stop after the end")) {
            testsupport::writeScriptFile(go, "", false);
            QTRY_VERIFY_WITH_TIMEOUT(!ServerStartRun::instance()->isRunning(), 10000);
        }
        answers = {PlatformAlertAnswer::Ok};
        // Ok confirms the stop; Kill.bat's marker shows the kill script ran in both remaining
        // steps.
        page->stopButton()->press();
        QTRY_VERIFY(QFile::exists(versionFile(QStringLiteral("Windows_Server/kill.ran"))));
        // The script was killed while waiting, so it never wrote server.pid, and no member of its
        // group is left alive.
        if (step == QStringLiteral("stop")) {
            // Nothing of the script is left to start the server later.
            QTRY_VERIFY_WITH_TIMEOUT(testsupport::livePidsInGroup(script).isEmpty(), 10000);
            QVERIFY(!testsupport::isAlive(script));
            QVERIFY(!QFile::exists(serverPid));
            QVERIFY(!ServerStartRun::instance()->isRunning());
            QVERIFY(page->startButton()->isButtonEnabled());
        } else {
            // The finished script's server outlives Stop here and is killed by the test itself.
            QVERIFY(!ServerStartRun::instance()->isRunning());
            // The server a finished script started is the kill script's to stop.
            const qint64 server = readFile(serverPid).trimmed().toLongLong();
            QVERIFY(server > 0);
            QVERIFY(testsupport::isAlive(server));
            ::kill(pid_t(server), SIGKILL);
        }
    }

    // A start script that ignores the stop lives on through its grace: until
    // its job's finished it counts as running, Start is not offered (a press
    // runs nothing) and Kill.bat waits; Kill.bat then runs, after the script.
    void stopFollowsTheStartScriptToItsEnd()
    {
        qint64 script = 0;
        // `trap '' TERM` makes the script ignore SIGTERM, and it loops forever.
        leaveStartScriptRunning("trap '' TERM\nd=$(dirname \"$0\")\necho $$ >> \"$d/run.pids\"\necho waiting\n"
                                "while true; do sleep 0.02; done\n",
                                &script);
        if (QTest::currentTestFailed())
            return;
        // This Kill.bat writes "beside" when the pid in run.pids is still alive and "after" when
        // it is not, recording whether it ran alongside the script or after it.
        testsupport::writeScriptFile(versionFile(QStringLiteral("Windows_Server/Kill.bat")),
                                     "d=$(dirname \"$0\")\n"
                                     "if kill -0 $(cat \"$d/run.pids\") 2>/dev/null; then echo beside; else echo after; fi"
                                     " > \"$d/kill.ran\"\n",
                                     false);
        const QString pids = versionFile(QStringLiteral("Windows_Server/run.pids"));
        // The server check's view is set to "no server": only the script keeps the run going.
        page->model()->isServerRunning = false;
        page->refresh();

        answers = {PlatformAlertAnswer::Ok};
        // Cleared so the filter below sees only lines logged after the Stop press.
        testsupport::capturedLines().clear();
        page->stopButton()->press();
        // The script has its grace now, and lives.
        QVERIFY(testsupport::isAlive(script));
        QVERIFY(ServerStartRun::instance()->isRunning());
        // Start is not offered while the script lives on through its grace.
        QVERIFY(!page->startButton()->isButtonEnabled());
        // A press anyway must run nothing: no Kill.bat log line yet, and run.pids keeps a single
        // pid, as checked below.
        page->startButton()->press();
        QVERIFY(testsupport::capturedLines().filter(QStringLiteral("Kill.bat")).isEmpty());

        // The run ends once the grace is over and the script is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!ServerStartRun::instance()->isRunning(), 10000);
        QVERIFY(!testsupport::isAlive(script));
        const QString ran = versionFile(QStringLiteral("Windows_Server/kill.ran"));
        QTRY_VERIFY(QFile::exists(ran) && !readFile(ran).isEmpty());
        // Kill.bat found the script already dead, so it ran after it.
        QCOMPARE(readFile(ran).trimmed(), QStringLiteral("after"));
        QCOMPARE(readFile(pids).trimmed(), QString::number(script));  // the press above ran nothing
        QVERIFY(DialogHost::openHosts(window.get()).isEmpty());
        QTRY_VERIFY(page->startButton()->isButtonEnabled());
    }

    // --- server check ---------------------------------------------------------

    // Through the real process list, for a program name of this test's own:
    // a game server that really runs on this PC must not decide it.
    void serverCheckFollowsARealProcess()
    {
        // Includes this test's pid, so the name cannot match a server running for other reasons on
        // this machine.
        const QString unique = QStringLiteral("HolvaneGamesServer-%1.exe").arg(QCoreApplication::applicationPid());
        // The check goes through the real process list, looking up the unique image name.
        GamesPageSettings::instance().checkServer = [unique](QObject *context,
                                                             std::function<void(GameServerCheckResult)> done) {
            process_list::findProcessByImageName(unique, context,
                                                 [done = std::move(done)](const process_list::SearchResult &result) {
                                                     done({result.found, result.error});
                                                 });
        };
        // A 50 ms period, so the page notices the process appearing and going within the waits
        // below.
        GamesPageSettings::instance().serverCheckPeriod = std::chrono::milliseconds(50);
        // A copy of the system `sleep` under the unique name acts as a process with that image
        // name.
        const QString sleepPath = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(!sleepPath.isEmpty());
        const QString serverPath = QDir(root->path()).filePath(unique);
        QVERIFY(QFile::copy(sleepPath, serverPath));
        setZone(QStringLiteral("Z1"), 1);
        openPage();
        // Before the process starts, the first check finds nothing and the running line stays
        // hidden.
        QTRY_VERIFY(page->model()->serverCheckResult.has_value());
        QVERIFY(!page->model()->isServerRunning);
        QVERIFY(!page->runningIndicator()->isVisible());

        QProcess server;
        // Runs the copy for 30 seconds, long enough for the checks below.
        server.start(serverPath, {QStringLiteral("30")});
        QVERIFY(server.waitForStarted());
        QTRY_VERIFY(page->model()->isServerRunning);
        QVERIFY(page->runningIndicator()->isVisible());
        // Start is not offered while the server runs.
        QVERIFY(!page->startButton()->isButtonEnabled());
        server.kill();
        server.waitForFinished();
        // Once the process is killed, a later check clears the running state and hides the line.
        QTRY_VERIFY(!page->model()->isServerRunning);
        QVERIFY(!page->runningIndicator()->isVisible());
    }

    void serverCheckNeverOverlapsAndKeepsStateOnError()
    {
        // Holds the unanswered callback of the check in flight.
        std::function<void(GameServerCheckResult)> pending;
        GamesPageSettings::instance().serverCheckPeriod = std::chrono::milliseconds(20);
        // This stub never answers by itself; the case answers through `pending`.
        GamesPageSettings::instance().checkServer = [&](QObject *, std::function<void(GameServerCheckResult)> done) {
            ++serverChecks;
            pending = std::move(done); // hangs until the test answers
        };
        setZone(QStringLiteral("Z1"), 1);
        openPage();
        // The first check starts after the page opens.
        QTRY_COMPARE(serverChecks, 1);
        // Ticks come while the check hangs, and start nothing.
        QTRY_VERIFY(page->model()->serverCheckTicks >= 4);
        // Several ticks have passed, yet with one check hanging, none started another.
        QCOMPARE(serverChecks, 1);

        // Set by hand so the error answer has a state to keep.
        page->model()->isServerRunning = true;
        // A result carrying error text leaves the running state as it was.
        pending({false, QStringLiteral("the process list cannot be read")});
        QVERIFY(page->model()->isServerRunning);
        // Answering lets the next tick start a second check.
        QTRY_COMPARE(serverChecks, 2);
        // A result with no error and no server clears the running state.
        pending({false, {}});
        QVERIFY(!page->model()->isServerRunning);
    }

    // --- launch dialog ----------------------------------------------------------

    void launchDialog_data()
    {
        // Each row gives the script body (or none), the output line expected while it waits, and
        // the expected alerts.
        QTest::addColumn<QByteArray>("script"); // "" = no script at all
        QTest::addColumn<QString>("whileRunning"); // the output line once `ready` exists; "-" hidden
        QTest::addColumn<QStringList>("alertTitles");
        QTest::addColumn<QString>("alertText");
        // Marks the script as ready, then waits for "go", so the dialog can be inspected while the
        // script still runs.
        const QByteArray wait = "touch \"$d/ready\"\nwhile [ ! -e \"$d/go\" ]; do sleep 0.02; done\n";
        // Exit code 0 closes the dialog without an alert.
        QTest::newRow("exit 0 closes") << QByteArray("echo fine\nexit 0\n") << QString() << QStringList{} << QString();
        // Exit code 1 raises "Fail", whose text starts with the launch-failed sentence.
        QTest::newRow("exit 1 fails") << QByteArray("exit 1\n") << QString() << QStringList{QStringLiteral("Fail")}
                                      << QStringLiteral("The launch is failed..");
        // No script file: "Failed", with text starting "Error: ", and one "Launch error: Error: "
        // log line.
        QTest::newRow("missing script") << QByteArray() << QString() << QStringList{QStringLiteral("Failed")}
                                        << QStringLiteral("Error: ");
        // A standard-error line shows prefixed "ERROR: ", with its markup kept as plain text.
        QTest::newRow("standard error") << QByteArray("echo 'oops <b>x</b>' >&2\n" + wait) << "ERROR: oops <b>x</b>"
                                        << QStringList{} << QString();
        // The last output chunk, 0.2 s after "hello", is only spaces: the last line becomes empty
        // and the label is hidden.
        QTest::newRow("last chunk blank") << QByteArray("echo hello\nsleep 0.2\necho '   '\n" + wait) << "-"
                                          << QStringList{} << QString();
    }
    void launchDialog()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, whileRunning);
        QFETCH(QStringList, alertTitles);
        QFETCH(QString, alertText);
        // A non-ASCII folder name for the script path.
        const QString folder = QDir(root->path()).filePath(QStringLiteral("Скрипты"));
        const QString path = QDir(folder).filePath(QStringLiteral("Run.bat"));
        // An empty row script means no file is written at all.
        if (!script.isEmpty())
            testsupport::writeScriptFile(path, "d=$(dirname \"$0\")\n" + script, false);
        QWidget host;
        host.resize(800, 600);
        host.show();
        bool closed = false;
        // Runs the script with the single argument `logDisabled`; the callback marks the dialog
        // closed.
        showLaunchDialog(&host, QStringLiteral("Start Game Server"), path, QStringLiteral("logDisabled"),
                         [&] { closed = true; });
        const auto hosts = DialogHost::openHosts(&host);
        QCOMPARE(hosts.size(), 1);
        // The launch dialog's box is a fixed 300x300.
        QCOMPARE(hosts.first()->boxGeometry().size(), QSize(300, 300));
        auto *dialog = qobject_cast<LaunchDialogWidget *>(hosts.first()->content());
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Start Game Server"));
        // Only rows whose script waits are inspected while running.
        if (!whileRunning.isEmpty()) {
            QTRY_VERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("ready"))));
            if (whileRunning == QStringLiteral("-")) {
                QTRY_VERIFY(dialog->model()->lastOutputLine == QString());
                QVERIFY(!dialog->outputLabel()->isVisible());
            } else {
                QTRY_COMPARE(dialog->outputLabel()->text(), whileRunning);
                QVERIFY(dialog->outputLabel()->isVisible());
                QCOMPARE(dialog->outputLabel()->textFormat(), Qt::PlainText);
            }
            // While running, a spinner shows and no OK button does.
            QVERIFY(dialog->spinner()->isVisible());
            QVERIFY(!dialog->okButton()->isVisible());
            // Releases the waiting script so it can end.
            testsupport::writeScriptFile(QDir(folder).filePath(QStringLiteral("go")), "", false);
        }
        QTRY_VERIFY_WITH_TIMEOUT(closed, 10000);
        // Every alert of the run is posted before the dialog closes.
        QCoreApplication::sendPostedEvents();
        // All alerts of the run have arrived once the posted events are processed.
        QCOMPARE(titles(alerts), alertTitles);
        if (!alertText.isEmpty())
            QVERIFY2(alerts.first().text.startsWith(alertText), qPrintable(alerts.first().text));
        const QStringList lines = testsupport::capturedLines();
        // Only the missing-script row logs a launch error.
        QCOMPARE(lines.filter(QStringLiteral("Launch error: Error: ")).size(), script.isEmpty() ? 1 : 0);
    }

    void launchDialogClosedEarlyLeavesTheProgramRunning()
    {
        const QString folder = QDir(root->path()).filePath(QStringLiteral("server"));
        // The script prints "started", waits for "go", then prints "late", touches "ended" and
        // exits with 3.
        testsupport::writeScriptFile(QDir(folder).filePath(QStringLiteral("Run.bat")),
                  "d=$(dirname \"$0\")\necho started\nwhile [ ! -e \"$d/go\" ]; do sleep 0.02; done\n"
                  "echo late\ntouch \"$d/ended\"\nexit 3\n",
                  false);
        QWidget host;
        host.resize(800, 600);
        host.show();
        bool closed = false;
        // An empty argument string is passed to this run.
        showLaunchDialog(&host, QStringLiteral("Start Game Server"), QDir(folder).filePath(QStringLiteral("Run.bat")),
                         QString(), [&] { closed = true; });
        auto *dialog = qobject_cast<LaunchDialogWidget *>(DialogHost::openHosts(&host).first()->content());
        QTRY_COMPARE(dialog->outputLabel()->text(), QStringLiteral("started"));
        dialog->closeButton()->press();
        // The close callback runs within the Close press.
        QVERIFY(closed);
        // Cleared so only output the script writes after the dialog closed is looked for.
        testsupport::capturedLines().clear();
        testsupport::writeScriptFile(QDir(folder).filePath(QStringLiteral("go")), "", false);
        QTRY_VERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("ended"))));
        // The script runs on to its end after its dialog closed, and its later output is still
        // logged.
        QTRY_VERIFY(testsupport::capturedLines().contains(QStringLiteral("\"text\"")));
        // A run started only now ends after the first one: its alert comes,
        // the first run's does not.
        const QString later = QDir(root->path()).filePath(QStringLiteral("later/Run.bat"));
        // A second script that exits with 3 at once.
        testsupport::writeScriptFile(later, "exit 3\n", false);
        bool laterClosed = false;
        showLaunchDialog(&host, QStringLiteral("Start Game Server"), later, QString(), [&] { laterClosed = true; });
        QTRY_VERIFY(laterClosed);
        QCoreApplication::sendPostedEvents();
        // The single "Fail" comes from the later run; the first run's exit 3 after its dialog
        // closed raised no alert.
        QCOMPARE(titles(alerts), QStringList{QStringLiteral("Fail")});
    }
};

// Creates the application object and runs every private slot as a case, with init() and cleanup()
// around each one.
QTEST_MAIN(TestGamesPage)
#include "test_games_page.moc"
