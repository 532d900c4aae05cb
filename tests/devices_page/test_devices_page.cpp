// The devices page on the process's real headset server, with real agents on
// 127.0.0.1: slot cards filled live and in place, "Launch Game" for every
// authenticated headset, a taken port, leaving and coming back.
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/custom_code/device_agent_server/device_agent_server.h"
#include "launcher/custom_code/device_agent_server/device_agent_settings.h"
#include "launcher/pages/devices_page/battery_gauge.h"
#include "launcher/quorvin/preferences_store.h"
#include "launcher/pages/devices_page/device_slot_card.h"
#include "launcher/pages/devices_page/devices_page_model.h"
#include "launcher/pages/devices_page/devices_page_widget.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/widgets/empty_list_widget/empty_list_widget_widget.h"
#include "tests/support/agent_client.h"
#include "tests/support/paint_counter.h"
#include "qv_commons/quorvin_animations.h"
#include "qv_theme/quorvin_theme.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QLabel>
#include <QTcpServer>
#include <QtTest>

namespace {

// The venue token saved in initTestCase. Agents that authenticate with it get "authAck". Agents
// with any other token get no launch, and refusedTokenNamesTheSettingsFile shows they are answered
// with AUTH_FAILED.
const QString kToken = QStringLiteral("venue-secret-token");
// Saved as the headset game's package name unless QV_UNSET_HEADSET_GAME is defined.
// launchReachesEveryAuthenticatedHeadset expects it in the launch payload.
const QString kPackage = QStringLiteral("com.example.vrgame");
// A report for slot 1 with every field a card shows. In placeholdersThenLiveCardsInPlace, levelPct
// 85 becomes "85%" and a gauge fraction of 0.85. tempC 36.6 becomes "37 C", so whole degrees are
// expected. Memory 2048 of 8192 becomes "MEM: 2048/8192 MB", and osVersion with firmware forms the
// system line.
const char *const kFullReport = R"({"number":1,"active_app":"com.example.vrgame","battery":{"levelPct":85,"tempC":36.6},"memory":{"availableMb":2048,"totalMb":8192},"device":{"model":"Quest 3","osVersion":"14","firmware":"v71"}})";
// A report for slot 2 with markup in the active app and the device name, plus a newline in the
// name. The "markup stays text" row expects both shown literally, with the newline turned into a
// space in the title.
const char *const kMarkupReport = R"({"number":2,"active_app":"<b>x</b><img src=file:///etc/passwd>","device":{"name":"<h1>Big</h1>\nline"}})";

// QJsonDocument::fromJson returns a null document for text it cannot parse, so a bad literal gives
// an empty object rather than an error.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// Binding to port 0 lets the system pick an unused local port. The probe is destroyed on return,
// which releases the port so the settings can name it for the headset server.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Sees the page's report that the headset server could not start, and lets
// every other message through to the test's own handler.
class MonitorStartWatch
{
public:
    // Keeps the handler that was installed before, so every message still reaches the test
    // framework's output after being inspected here.
    MonitorStartWatch() { s_previous = qInstallMessageHandler(&MonitorStartWatch::handle); }
    // Puts the earlier handler back and clears the flag, so a later watch starts from "not
    // failed".
    ~MonitorStartWatch()
    {
        qInstallMessageHandler(s_previous);
        s_failed = false;
    }
    bool failed() const { return s_failed; }

private:
    // The match is on the start of the text only, so any detail the page appends after this prefix
    // still counts as a failed start.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (text.startsWith(QLatin1String("Device monitor could not start")))
            s_failed = true;
        if (s_previous)
            s_previous(type, context, text);
    }
    // qInstallMessageHandler takes a plain function pointer that cannot capture anything, so the
    // chained handler and the flag have to be static.
    static inline QtMessageHandler s_previous = nullptr;
    static inline bool s_failed = false;
};

// For its lifetime, replaces the platform alert responder. Each alert's text is recorded and
// answered with Ok, so nothing waits on a real alert. The destructor hands back an empty
// responder.
struct Alerts
{
    QStringList texts;
    Alerts()
    {
        setPlatformAlertResponder([this](PlatformAlertKind, const QString &, const QString &text) {
            texts << text;
            return PlatformAlertAnswer::Ok;
        });
    }
    ~Alerts() { setPlatformAlertResponder({}); }
};

} // namespace

// Slots run in declaration order, and some depend on it. The taken-port tests need the headset
// server not yet bound, and the refused-token test must run last. m_port is chosen once and shared
// by every test.
class TestDevicesPage : public QObject
{
    Q_OBJECT

    quint16 m_port = 0;

    // The page is sized and shown so its layout and painting run. Its cards arrive asynchronously
    // afterwards, which is why callers wait for them with QTRY.
    std::unique_ptr<DevicesPageWidget> openPage()
    {
        auto page = std::make_unique<DevicesPageWidget>();
        page->resize(1024, 800);
        page->show();
        return page;
    }

    // Returns null only when the TCP connection does not come up. The auth message is sent without
    // waiting for its answer, so each caller takes the reply (authAck or an error code) itself.
    std::unique_ptr<AgentClient> connectAgent(const QString &token, const QString &id)
    {
        auto agent = std::make_unique<AgentClient>();
        agent->open(m_port);
        if (!agent->waitConnected())
            return nullptr;
        agent->auth(token, id);
        return agent;
    }

private slots:
    // Shortening both periods keeps the QTRY waits, which give up after five seconds by default,
    // short and well within that limit.
    void initTestCase()
    {
        DevicesPageModel::monitorPeriod = std::chrono::milliseconds(200);
        DevicesPageModel::launchBusyPeriod = std::chrono::milliseconds(400);
        DeviceAgentSettings venue;
        venue.token = kToken;
#ifndef QV_UNSET_HEADSET_GAME
        venue.packageName = kPackage;
#endif
        // The port is picked and saved before any page opens, so the first page's server binds to
        // it and later tests can compare listeningPort with m_port.
        m_port = freePort();
        venue.port = m_port;
        // Every later test relies on these saved settings, so a failed save stops the run here.
        QVERIFY(venue.save());
    }

    // Runs first, while the server is not bound: with the port held by
    // another program every headset would show "Offline" for no reason the
    // operator can see; the page names the port.
    void takenPortIsNamedOnThePage_data()
    {
        // One row per language. Each compares the page's message with that language's localized
        // text, with the port filled in.
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("ru") << QStringLiteral("ru");
        QTest::newRow("zh_Hans") << QStringLiteral("zh_Hans");
    }
    void takenPortIsNamedOnThePage()
    {
        QFETCH(QString, language);
        QTcpServer holder;
        // Listening on every address makes the headset server's own bind on this port fail.
        QVERIFY(holder.listen(QHostAddress::Any, m_port));
        QVLanguageController::instance()->setLocale(language);
        // The guard restores English even when a check returns early, so later tests still compare
        // English texts such as "Offline".
        const auto restore = qScopeGuard([] { QVLanguageController::instance()->setLocale(QStringLiteral("en")); });
        auto page = openPage();
        // The problem label is hidden when the page opens and appears only once the failed start
        // is reported. That is why the test checks it first directly and then waits with QTRY.
        QVERIFY(!page->monitorProblem()->isVisibleTo(page.get()));
        QTRY_VERIFY(page->monitorProblem()->isVisibleTo(page.get()));
        const QString text = page->monitorProblem()->text();
        QCOMPARE(text, QVLocalizations::of(page.get()).getText(QStringLiteral("p7tk4wq2")).arg(m_port));
        // Makes sure the localized text actually carries the port number and the settings file
        // name in this language, which the equality alone does not show.
        QVERIFY2(text.contains(QString::number(m_port)) && text.contains(QStringLiteral("device_agent.json")), qPrintable(text));
        QVERIFY(!page->monitorIndicator()->isVisibleTo(page.get()));
    }

#ifndef QV_UNSET_HEADSET_GAME
    // Runs first: the server is not bound yet, so a held port makes it fail.
    void takenPortLeavesNoMonitoring()
    {
        QTcpServer holder;
        // Same hold as in the test above, done here with the failure recorded through the message
        // handler.
        QVERIFY(holder.listen(QHostAddress::Any, m_port));
        {
            // The watch lives only in this block, so its handler is removed before the second page
            // opens.
            MonitorStartWatch watch;
            auto page = openPage();
            // The 16 slot cards still appear when the server cannot start.
            QTRY_COMPARE(page->cards().size(), 16);
            // The page has heard that the server could not start: it has
            // nothing left to start monitoring with.
            QTRY_VERIFY(watch.failed());
            QVERIFY(!page->monitorIndicator()->isVisibleTo(page.get()));
            // With no server, the launch button stays disabled, no monitor timer exists and no
            // card gets a hover border.
            QVERIFY(!page->launchButton()->isButtonEnabled());
            QVERIFY(!page->model()->monitorTimer);
            for (DeviceSlotCard *card : page->cards())
                QCOMPARE(card->borderWidth(), 0);
        }
        // Closing the holder frees the port. The single server binds when the next page opens, and
        // listeningPort then equals m_port.
        holder.close();
        // The next visit binds.
        auto page = openPage();
        QTRY_VERIFY(page->monitorIndicator()->isVisibleTo(page.get()));
        QVERIFY(page->launchButton()->isButtonEnabled());
        QCOMPARE(DeviceAgentServer::instance()->listeningPort(), m_port);
    }

    // The dot beside "Monitoring is running" pulses by its own opacity: a
    // frame repaints its own small square, neither it nor what holds it is
    // drawn through an effect, and the dot fades from nothing to its full colour.
    void monitorDotPulsesInItsOwnSquare()
    {
        auto page = openPage();
        QTRY_VERIFY(page->monitorIndicator()->isVisibleTo(page.get()));
        // The dot is found by its object name.
        auto *dot = page->findChild<QWidget *>(QStringLiteral("monitorDot"));
        QVERIFY(dot);
        // Walks from the dot up through every ancestor. With no graphics effect anywhere on that
        // chain, the pulse cannot be drawn through an effect's redirected painting.
        for (const QWidget *w = dot; w; w = w->parentWidget())
            QVERIFY(!w->graphicsEffect());
        for (const QWidget *w : page->monitorIndicator()->findChildren<QWidget *>())
            QVERIFY(!w->graphicsEffect());
        // The PageLoadEffect that is a child of the dot drives the pulse animation.
        auto *pulse = dot->findChild<PageLoadEffect *>();
        QVERIFY(pulse);
        QTRY_VERIFY(pulse->hasStarted());
        // Pausing the animation means each setCurrentTime alone decides the frame, which makes the
        // pixel reads repeatable.
        pulse->animation()->pause();
        const QPoint centre = dot->mapTo(page.get(), dot->rect().center());
        // Sets the animation time, grabs the whole page and reads the pixel under the dot's
        // centre.
        const auto shownAt = [&](int ms) {
            pulse->animation()->setCurrentTime(ms);
            return page->grab().toImage().pixelColor(centre);
        };
        // At 0 ms the dot is expected to be invisible, so this pixel is the background. At 1000 ms
        // it is the theme's primary colour, and at 500 ms it is neither.
        const QColor background = shownAt(0);
        QCOMPARE(shownAt(1000), QuorvinTheme::of().primary);
        QVERIFY(background != QuorvinTheme::of().primary);
        const QColor halfway = shownAt(500);
        QVERIFY(halfway != background && halfway != QuorvinTheme::of().primary);

        // Lets the screen painting left over from the grabs finish before the counter starts, so
        // it counts only the frames below.
        QTest::qWait(50); // what the grab left to paint on screen
        // From here on, the counter records which widgets paint and which regions they paint.
        testsupport::PaintCounter paints;
        const QRect square(dot->mapTo(page.get(), QPoint()), dot->size());
        // Each of the nine steps from 100 ms to 900 ms must make the dot itself repaint, not
        // merely change a stored value.
        for (int ms = 100; ms <= 900; ms += 100) {
            pulse->animation()->setCurrentTime(ms);
            const int before = paints.of(dot);
            QTRY_VERIFY(paints.of(dot) > before);
        }
        // Around the dot (the header's row, the rail's pulse and download
        // panel left out), what was painted is the dot's square.
        const QWidget *indicator = page->monitorIndicator();
        // The header band runs the full page width across the indicator's row, in page
        // coordinates.
        const QRect header(0, indicator->mapTo(page.get(), QPoint()).y(), page->width(), indicator->height());
        // Checks the page itself together with every widget inside it.
        QWidgetList painted{page.get()};
        painted += page->findChildren<QWidget *>();
        for (const QWidget *w : std::as_const(painted)) {
            // Each widget's painted region is moved into page coordinates and cut to the header
            // band. What remains must be empty or fit inside the dot's square.
            const QRegion area = paints.regionOf(w).translated(w->mapTo(page.get(), QPoint())) & header;
            QVERIFY2(area.isEmpty() || square.contains(area.boundingRect()), qPrintable(w->objectName()));
        }
        // The dot must also have painted inside its own rectangle.
        QVERIFY(!(paints.regionOf(dot) & dot->rect()).isEmpty());
    }

    void placeholdersThenLiveCardsInPlace()
    {
        auto page = openPage();
        // Right after opening there are no cards and the empty list shows, because the slot table
        // arrives asynchronously.
        QCOMPARE(page->cards().size(), 0);
        QVERIFY(!page->emptyList()->isHidden());
        // 16 is the headsets count the app state holds, which noSlotsShowsEmptyList sets back to
        // 16 after its own change.
        QTRY_COMPARE(page->cards().size(), 16);
        QVERIFY(page->emptyList()->isHidden());
        QList<DeviceSlotCard *> before = page->cards();
        for (int i = 0; i < 16; ++i) {
            // Cards are numbered "№1" to "№16", one-based, in list order. A slot without data
            // shows "Offline" at 0.3 content opacity.
            QCOMPARE(before[i]->numberText(), QStringLiteral("№%1").arg(i + 1));
            QCOMPARE(before[i]->statusText(), QStringLiteral("Offline"));
            QCOMPARE(before[i]->contentOpacity(), 0.3);
        }

        auto agent = connectAgent(kToken, QStringLiteral("quest-a"));
        QVERIFY(agent);
        // The first message an agent receives after authenticating with the right token is
        // "authAck".
        QCOMPARE(agent->take()["type"].toString(), QStringLiteral("authAck"));
        // "number":1 in the report addresses the first card, at index 0.
        agent->telemetry(json(kFullReport));
        DeviceSlotCard *first = page->cards().at(0);
        QTRY_VERIFY(first->hasData());
        QCOMPARE(page->cards(), before); // updated in place, not rebuilt
        QCOMPARE(first->batteryText(), QStringLiteral("85%"));
        QCOMPARE(first->temperatureText(), QStringLiteral("37 C"));
        QCOMPARE(first->activeAppText(), QStringLiteral("com.example.vrgame"));
        QCOMPARE(first->memoryText(), QStringLiteral("MEM: 2048/8192 MB"));
        QCOMPARE(first->systemText(), QStringLiteral("OS_VER: 14  FIRMWARE: v71"));
        // A card with data is drawn at full content opacity.
        QCOMPARE(first->contentOpacity(), 1.0);
        // The last-update time is shown as HH:MM:SS.
        QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(first->lastUpdateText()).hasMatch(),
                 qPrintable(first->lastUpdateText()));
        // The gauge animates toward its value, so the test waits for 0.85 instead of reading it
        // once.
        QTRY_COMPARE(first->batteryGauge()->shownFraction(), 0.85);

        // Hover gives the red border only to a card with data, while the timer runs.
        QTRY_VERIFY(page->model()->monitorTimer);
        // One enter event is reused for both cards. Its positions only need to fall inside a card.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(page->cards().at(1), &enter);
        // Card 2 has no data, so entering it leaves no hovered number.
        QVERIFY(!page->model()->hoveredNumber);
        QCoreApplication::sendEvent(first, &enter);
        // The hovered number is the one-based slot number, not the list index.
        QCOMPARE(page->model()->hoveredNumber, std::optional<qint64>(1));
        QCOMPARE(first->borderWidth(), 3);
        // The hovered card's border is 3 pixels wide in this fixed colour, while other cards keep
        // a fully transparent border.
        QCOMPARE(first->borderColor(), QColor::fromRgba(0xFFE81134));
        QCOMPARE(page->cards().at(1)->borderColor().alpha(), 0);
        // Leaving the card clears the hovered number.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(first, &leave);
        QVERIFY(!page->model()->hoveredNumber);

        // Closing the agent's socket drops the connection. The same card object falls back to
        // "Offline", and the list is not rebuilt.
        agent->socket().close();
        QTRY_COMPARE(first->statusText(), QStringLiteral("Offline"));
        QCOMPARE(page->cards(), before);
    }

    // The bar column is the gauge fraction, held between 0 and 1, while the text shows the
    // reported value as is: 120 gives "120%" and 1.0, and -5 gives "-5%" and 0.0. A missing app
    // gives "No started game", missing memory gives "MEM:", and with no device name the title is
    // the agent's id "quest-b".
    void cardShowsReportsAsPlainText_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("battery");
        QTest::addColumn<double>("bar");
        QTest::addColumn<QString>("memory");
        QTest::addColumn<QString>("title");
        QTest::newRow("no app, no memory") << QByteArray(R"({"number":2,"battery":{"levelPct":50}})")
                                           << "No started game" << "50%" << 0.5 << "MEM:" << "quest-b";
        QTest::newRow("battery over 100") << QByteArray(R"({"number":2,"battery":{"levelPct":120}})")
                                          << "No started game" << "120%" << 1.0 << "MEM:" << "quest-b";
        QTest::newRow("battery below 0") << QByteArray(R"({"number":2,"battery":{"levelPct":-5}})")
                                         << "No started game" << "-5%" << 0.0 << "MEM:" << "quest-b";
        QTest::newRow("markup stays text")
            << QByteArray(kMarkupReport)
            << "<b>x</b><img src=file:///etc/passwd>" << "0%" << 0.0 << "MEM:" << "  <h1>Big</h1> line";
    }

    void cardShowsReportsAsPlainText()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, app);
        QFETCH(QString, battery);
        QFETCH(double, bar);
        QFETCH(QString, memory);
        QFETCH(QString, title);
        auto page = openPage();
        QTRY_COMPARE(page->cards().size(), 16);
        // Every row connects the same agent id. Its "number":2 reports reach the second card, at
        // index 1.
        auto agent = connectAgent(kToken, QStringLiteral("quest-b"));
        QVERIFY(agent);
        // The report is sent without taking the authAck first. The server reads it after the auth
        // message on the same connection.
        agent->telemetry(QJsonDocument::fromJson(payload).object());
        DeviceSlotCard *card = page->cards().at(1);
        QTRY_VERIFY(card->hasData());
        QCOMPARE(card->activeAppText(), app);
        QCOMPARE(card->batteryText(), battery);
        QTRY_COMPARE(card->batteryGauge()->shownFraction(), bar);
        QCOMPARE(card->memoryText(), memory);
        QCOMPARE(card->titleText(), title);
        // Every label on the card must use plain text and hold no line break, so markup and
        // newlines from a report show as literal characters.
        for (QLabel *label : card->labels()) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QVERIFY(!label->text().contains(u'\n'));
        }
        // The server keeps a slot's report across page visits. Disconnecting clears it, so the
        // next row starts from a card without data.
        agent->socket().close();
        QTRY_VERIFY(!card->hasData());
    }

    void launchReachesEveryAuthenticatedHeadset()
    {
        auto page = openPage();
        // The button is enabled only while the server runs, so waiting for it means launches can
        // be sent.
        QTRY_VERIFY(page->launchButton()->isButtonEnabled());
        auto a = connectAgent(kToken, QStringLiteral("quest-1"));
        auto b = connectAgent(kToken, QStringLiteral("quest-3"));
        // Connects with a token the venue does not accept. Its reply is discarded below, and it
        // must never receive a launch.
        auto stranger = connectAgent(QStringLiteral("wrong"), QStringLiteral("quest-2"));
        QVERIFY(a && b && stranger);
        QCOMPARE(a->take()["type"].toString(), QStringLiteral("authAck"));
        QCOMPARE(b->take()["type"].toString(), QStringLiteral("authAck"));
        stranger->take();

        // The press sets isLaunching at once, before any answer from the headsets.
        page->launchButton()->press();
        QVERIFY(page->model()->isLaunching);
        page->launchButton()->press(); // within the busy period: nothing more
        // Both authenticated agents receive a "launch" message carrying the saved package name.
        const QJsonObject got = a->take();
        QCOMPARE(got["type"].toString(), QStringLiteral("launch"));
        QCOMPARE(got["payload"].toObject()["package"].toString(), kPackage);
        QCOMPARE(b->take()["type"].toString(), QStringLiteral("launch"));
        // A round trip: the server answers in order, so a second launch
        // would come before this answer.
        a->send({{QStringLiteral("type"), QStringLiteral("sync")}});
        // "sync" is not a type the server handles, so the answer is an UNSUPPORTED_TYPE error.
        QCOMPARE(a->take()["code"].toString(), QStringLiteral("UNSUPPORTED_TYPE"));
        // Agent a received exactly three messages: authAck, one launch and this error. The second
        // press therefore sent nothing.
        QCOMPARE(a->raw.size(), 3);
        // The button stays disabled through the 400 ms busy period set in initTestCase, then
        // isLaunching clears and the button comes back.
        QVERIFY(!page->launchButton()->isButtonEnabled());
        QTRY_VERIFY(!page->model()->isLaunching);
        QVERIFY(page->launchButton()->isButtonEnabled());
        // Agent "stranger" never received any message containing a launch.
        for (const QString &message : stranger->raw)
            QVERIFY(!message.contains(QLatin1String("\"launch\"")));
    }

    void leavingStopsCallsAndKeepsOneServer()
    {
        // The first visit starts the one server, whichever test ran before.
        {
            // The page is destroyed at the end of this block, but the server keeps running.
            auto first = openPage();
            QTRY_VERIFY(DeviceAgentServer::instance()->isRunning());
        }
        // The agent connects while no page is open, so the server still accepts headsets between
        // visits.
        auto agent = connectAgent(kToken, QStringLiteral("quest-4"));
        QVERIFY(agent);
        // Discards the authAck.
        agent->take();
        {
            auto page = openPage();
            QTRY_COMPARE(page->cards().size(), 16);
            // "number":4 reaches the fourth card, at index 3.
            agent->telemetry(json(R"({"number":4})"));
            QTRY_VERIFY(page->cards().at(3)->hasData());
        }
        // Reports after the page left reach no page; a new visit sees them at once.
        agent->telemetry(json(R"({"number":4,"battery":{"levelPct":42}})"));
        // Read by the server once its answer to a later message is back.
        agent->send({{QStringLiteral("type"), QStringLiteral("sync")}});
        // The error answer to "sync" arrives only after the server has read the telemetry sent
        // before it.
        QCOMPARE(agent->take()["code"].toString(), QStringLiteral("UNSUPPORTED_TYPE"));
        auto page = openPage();
        QTRY_COMPARE(page->cards().size(), 16);
        // The new page shows 42% as soon as its cards exist, so the server kept the report that
        // arrived while no page was open.
        QCOMPARE(page->cards().at(3)->batteryText(), QStringLiteral("42%"));
        // Still the same port, so no second server was started by the new visits.
        QCOMPARE(DeviceAgentServer::instance()->listeningPort(), m_port);
    }

    void noSlotsShowsEmptyList()
    {
        // The preferences are read from a temporary file, so this count change stays within the
        // test's own directory.
        QTemporaryDir dir;
        PreferencesStore store(dir.filePath(QStringLiteral("prefs.json")));
        store.setInt(QStringLiteral("qv_headsetsCount"), 0);
        // The app state reloads its persisted values from this store, which makes the headsets
        // count 0.
        QVAppState::instance()->initializePersistedState(&store);
        QCOMPARE(QVAppState::instance()->headsetsCount(), 0);
        {
            auto page = openPage();
            // The first table is queued to the page before the monitor
            // starts, so it has arrived once the monitor's first check has.
            QTRY_VERIFY(page->model()->monitorCheckResult.has_value());
            QVERIFY(page->cards().isEmpty());
            QVERIFY(!page->emptyList()->isHidden());
        }
        // Puts the count back to 16, so any page opened later has its 16 slots again.
        store.setInt(QStringLiteral("qv_headsetsCount"), 16);
        QVAppState::instance()->initializePersistedState(&store);
    }

    // Runs last: a refused token is named for a minute. While headsets are
    // refused for the token, the page says so and names the settings file
    // in full; a token written there is taken without leaving the page.
    void refusedTokenNamesTheSettingsFile()
    {
        auto page = openPage();
        QTRY_VERIFY(page->monitorIndicator()->isVisibleTo(page.get()));
        // The path is written with the system's native separators, as the page is expected to show
        // it.
        const QString file = QDir::toNativeSeparators(DeviceAgentSettings::filePath());
        const QVLocalizations texts = QVLocalizations::of(page.get());
        // Connects agent "quest-9", expects the AUTH_FAILED code, and waits up to 5 seconds for
        // the problem label. Its text must be the localized message for the given key with the
        // file path as its argument. Each step returns false rather than failing, so the QVERIFY
        // around the call reports the case.
        auto refusedWith = [&](const QString &token, const char *key) {
            const auto stranger = connectAgent(token, QStringLiteral("quest-9"));
            return stranger && stranger->take()["code"].toString() == QLatin1String("AUTH_FAILED")
                && QTest::qWaitFor([&] { return page->monitorProblem()->isVisibleTo(page.get()); }, 5000)
                && page->monitorProblem()->text() == texts.getText(QLatin1String(key)).arg(file);
        };
        // A new token ends what was said of the one before (earlier strangers).
        DeviceAgentSettings venue = DeviceAgentSettings::load();
        // Saves an empty token while the page stays open. The hidden problem label shows the page
        // picked up the change, which drops messages left by earlier refused agents.
        venue.token.clear();
        QVERIFY(venue.save());
        QTRY_VERIFY(!page->monitorProblem()->isVisibleTo(page.get()));
        // With no token set, even kToken is refused, and the message for that case is shown.
        QVERIFY(refusedWith(kToken, "k4tn0ems"));

        // With the token restored, a different token is refused under the other message key.
        venue.token = kToken;
        QVERIFY(venue.save());
        QTRY_VERIFY(!page->monitorProblem()->isVisibleTo(page.get()));
        QVERIFY(refusedWith(QStringLiteral("wrong-") + kToken, "r7tk2wnd"));
        QVERIFY2(page->monitorProblem()->text().contains(file), qPrintable(page->monitorProblem()->text()));
        // The right token is still accepted while the refusal message is on the page.
        const auto headset = connectAgent(kToken, QStringLiteral("quest-1"));
        QVERIFY(headset);
        QCOMPARE(headset->take()["type"].toString(), QStringLiteral("authAck"));
    }
#else
    void unsetGameAlertsAndFreesTheButton()
    {
        // Records alerts instead of showing them, for the lifetime of this test.
        Alerts alerts;
        auto page = openPage();
        QTRY_VERIFY(page->launchButton()->isButtonEnabled());
        page->launchButton()->press();
        // One press gives exactly one alert, and that alert names packageName.
        QTRY_COMPARE(alerts.texts.size(), 1);
        QVERIFY(alerts.texts.first().contains(QLatin1String("packageName")));
        // After the alert, the launch is neither running nor loading, and the button can be
        // pressed again.
        QVERIFY(!page->model()->isLaunching);
        QVERIFY(page->launchButton()->isButtonEnabled());
        QVERIFY(!page->launchButton()->isLoading());
    }
#endif
};

// Creates the application and runs the slots in declaration order, which the tests above depend
// on.
QTEST_MAIN(TestDevicesPage)
#include "test_devices_page.moc"
