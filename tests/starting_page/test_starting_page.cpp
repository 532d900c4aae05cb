// The starting page against the fake backend: what its first frame decides,
// the code form (mask, PIN, pairing, lock-out), an unanswered check, and the
// writes of a zone-card tap.
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/custom_code/actions/stable_device_id.h"
#include "launcher/environment_values.h"
#include "launcher/pages/starting_page/activation_code_form.h"
#include "launcher/pages/starting_page/contact_links.h"
#include "launcher/pages/starting_page/location_picture.h"
#include "launcher/pages/starting_page/starting_page_model.h"
#include "launcher/pages/starting_page/starting_page_widget.h"
#include "launcher/pages/starting_page/tap_card.h"
#include "launcher/pages/starting_page/zone_card.h"
#include "launcher/quorvin/nav/app_state_notifier.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/app/launcher_routes.h"
#include "launcher/quorvin/nav/nav.h"
#include "launcher/quorvin/preferences_store.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/quorvin/qv_text_label.h"
#include "launcher/venue_settings.h"
#include "qv_commons/quorvin_util.h"
#include "qv_theme/quorvin_style.h"
#include "tests/support/console_capture.h"
#include "tests/support/fake_backend.h"
#include "tests/support/no_identity.h"
#include "tests/support/paint_counter.h"
#include "launcher/custom_code/widgets/rainbow_animated_widget.h"
#include "launcher/widgets/start_business_text/start_business_text_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyleOptionSlider>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QtTest>

using testsupport::FakeBackend;
using testsupport::FakeReply;

namespace {
const QString kDevices = QStringLiteral("/functions/v1/get_launcher_device_v1");
const QString kReport = QStringLiteral("/functions/v1/update_launcher_version_v1");
const QString kPin = QStringLiteral("/functions/v1/check_pin_code_v1");
const QString kRegister = QStringLiteral("/functions/v1/register_launcher_device_by_code_v1");
const QString kRawId = QStringLiteral("4C4C4544-0042-3510-8051-B7C04F4D4E31");
const QString kNoAnswer = QStringLiteral("No answer from the server. Please, try again later.");

QString serverError(int status)
{
    return QStringLiteral("The server cannot check the code right now (error %1). Please, try again later.").arg(status);
}

int linesContaining(const QString &text)
{
    int n = 0;
    for (const QString &line : testsupport::capturedLines())
        n += line.contains(text) ? 1 : 0;
    return n;
}

QJsonObject zone(const QString &code, const QString &title)
{
    return {{"game_zone_code", code}, {"game_zone_title", title}, {"app_launcher_version", "1.0.0"}};
}

QJsonObject gameServer(const QString &zoneCode)
{
    return {{"title", "Demo · Демо · 演示"}, {"type", "demo"}, {"game_zone_code", zoneCode},
            {"server_ip", ""}, {"server_port", 0}};
}


// The label's text, laid out as the label lays it out, stays inside its box.
bool textFitsBox(const QLabel *label, const QString &shown)
{
    const QRect box = label->contentsRect();
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    return box.contains(label->fontMetrics().boundingRect(box, flags, shown));
}

using testsupport::NoIdentity;
} // namespace

class TestStartingPage : public QObject
{
    Q_OBJECT

    FakeBackend backend;
    QWidget *window = nullptr;
    QWidget *pageHost = nullptr;
    AppStateNotifier *notifier = nullptr;
    QVRouter *router = nullptr;
    QVAppState *app = QVAppState::instance();
    QList<std::pair<QString, QString>> alerts;
    QStringList openedUrls; // what the page asked the browser to open
    NoIdentity noIdentity;

    StartingPageWidget *page() const { return qobject_cast<StartingPageWidget *>(router->currentPage()); }

    // Opens the route and waits until the first frame has decided.
    StartingPageWidget *openPage()
    {
        router->goNamed(QStringLiteral("StartingPage"), {}, {}, instantFadeExtra());
        StartingPageWidget *p = page();
        if (p && !QTest::qWaitFor([&] { return page() != p || !p->model()->isLoading; }, 10000))
            qWarning("the first frame did not finish");
        return page();
    }

    void typeCode(const QString &code)
    {
        QLineEdit *field = page()->codeForm()->field();
        field->clear();
        QTest::keyClicks(field, code);
        page()->refresh(); // what the debounce does 500 ms later
    }

    // Presses "Activate and Log In" and waits until the press has ended.
    void press()
    {
        QVButtonWidget *button = page()->codeForm()->button();
        QVERIFY(button->isButtonEnabled());
        QPointer<StartingPageWidget> before = page();
        button->press();
        QVERIFY(QTest::qWaitFor([&] { return !before || page() != before || !button->isLoading(); }, 10000));
    }

    // The page with `count` zone cards, more than the window shows; the
    // row's scroll bar, or null when the row does not scroll.
    QScrollBar *openZoneRowWiderThanTheWindow(int count)
    {
        QJsonArray zones;
        for (int i = 1; i <= count; ++i)
            zones.append(zone(QStringLiteral("Z%1").arg(i), QStringLiteral("Zone %1").arg(i)));
        backend.setReply(kDevices, FakeReply::json(zones));
        StartingPageWidget *p = openPage();
        if (!p || p->centreState() != QLatin1String("zones"))
            return nullptr;
        QScrollBar *bar = p->zoneRow()->horizontalScrollBar();
        if (!QTest::qWaitFor([bar] { return bar->isVisible() && bar->maximum() > 0; }))
            return nullptr;
        return bar;
    }

    void writeMachineId(const std::optional<QString> &id)
    {
        const QString file = stable_device_id::persistedIdFile();
        QFile::remove(file);
        if (id) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(id->toUtf8());
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(backend.start());
        QApplication::setStyle(new QuorvinStyle); // as the launcher's root does
        setPlatformAlertResponder([this](PlatformAlertKind, const QString &title, const QString &text) {
            alerts.append({title, text});
            return PlatformAlertAnswer::Ok;
        });
        setUrlOpenerForTesting([this](const QUrl &url) {
            openedUrls << url.toString();
            return true;
        });
        stable_device_id::setHardwareIdentity(&noIdentity);
        StartingPageModel::periods().countdown = std::chrono::milliseconds(50);
        file_logging::setRetentionProvider([] { return qint64(1); });
        testsupport::startCapturingConsole();
        window = new QWidget;
        window->resize(1024, 800);
        pageHost = new QWidget(window);
        pageHost->setGeometry(window->rect());
        notifier = new AppStateNotifier;
        notifier->showSplashImage = false;
        router = new QVRouter(notifier, launcherRoutes(notifier), pageHost, window);
        window->show();
    }

    void cleanupTestCase()
    {
        testsupport::stopCapturingConsole();
        delete window;
        delete notifier;
    }

    void init()
    {
        openedUrls.clear();
        auto &env = QVDevEnvironmentValues::instance();
        env.serviceAPIUrl = backend.baseUrl();
        env.serviceAPIKey = QStringLiteral("anon");
        env.serviceFunctionsSecret = QStringLiteral("secret");
        env.techsupportBotEnWA = QStringLiteral("-");
        env.vKGroup.clear();
        app->reset();
        app->initializePersistedState(PreferencesStore::instance());
        app->setGameZoneCode(QString());
        app->setDevice(DeviceStruct());
        app->setPinCode(QString());
        app->setPinCodeErrorsCount(0);
        app->setPinCodeErrorsBlockTime(0);
        app->systemID = QStringLiteral("hash");
        app->appVersion = QStringLiteral("1.0.0");
        backend.clearRequests();
        backend.setReply(kDevices, FakeReply::json(QJsonArray{}));
        backend.setReply(kReport, FakeReply::json(QJsonObject{}));
        backend.setReply(kPin, FakeReply::error(401, QStringLiteral("Wrong PIN")));
        backend.setReply(kRegister, FakeReply::error(400, QStringLiteral("Code expired")));
        writeMachineId(kRawId);
        alerts.clear();
        testsupport::capturedLines().clear();
        QVLanguageController::instance()->setLocale(QStringLiteral("en"));
        ApiManager::instance().setCallDeadline(ApiManager::defaultCallDeadlineMs);
        StartingPageModel::periods().refresh = std::chrono::milliseconds(60000);
    }

    // What the first frame decides from what is stored.
    void firstFrame_data()
    {
        QTest::addColumn<QString>("storedZone");
        QTest::addColumn<QString>("storedPin");
        QTest::addColumn<int>("pinStatus"); // 0: no answer at all
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("pinAfter");
        QTest::addColumn<int>("countAfter");
        QTest::addColumn<QString>("errorLine");
        QTest::newRow("nothing stored") << "" << "" << 200 << "StartingPage" << "" << 0 << "";
        QTest::newRow("stored zone") << "Z1" << "" << 200 << "VersionsPage" << "" << 0 << "";
        QTest::newRow("stored PIN accepted") << "" << "1234" << 200 << "VersionsPage" << "1234" << 0 << "";
        QTest::newRow("stored PIN refused") << "" << "1234" << 401 << "StartingPage" << "" << 1 << "Wrong PIN";
        QTest::newRow("stored PIN unanswered") << "" << "1234" << 0 << "StartingPage" << "1234" << 0 << kNoAnswer;
        QTest::newRow("200 without a server") << "" << "1234" << -200 << "StartingPage" << "1234" << 0 << kNoAnswer;
    }
    void firstFrame()
    {
        QFETCH(QString, storedZone);
        QFETCH(QString, storedPin);
        QFETCH(int, pinStatus);
        QFETCH(QString, route);
        QFETCH(QString, pinAfter);
        QFETCH(int, countAfter);
        QFETCH(QString, errorLine);
        if (!storedZone.isEmpty()) {
            DeviceStruct record;
            record.setGameZoneCode(storedZone);
            app->setDevice(record);
        }
        app->setPinCode(storedPin);
        if (pinStatus == 200)
            backend.setReply(kPin, FakeReply::json(gameServer(QStringLiteral("DZ"))));
        else if (pinStatus == -200)
            backend.setReply(kPin, FakeReply::text("<html>maintenance</html>"));
        else if (pinStatus == 0)
            QVDevEnvironmentValues::instance().serviceAPIUrl = QStringLiteral("http://127.0.0.1:1");

        int deviceReadsAtNavigation = -1;
        auto connection = connect(router, &QVRouter::pageChanged, this, [&](const QString &name) {
            if (name == QLatin1String("VersionsPage"))
                deviceReadsAtNavigation = int(backend.requestsTo(kDevices).size());
        });
        openPage();
        QTRY_COMPARE(router->currentRouteName(), route);
        disconnect(connection);
        QCOMPARE(app->pinCode(), pinAfter);
        QCOMPARE(app->pinCodeErrorsCount(), qint64(countAfter));
        QCOMPARE(app->pinCodeErrorsBlockTime(), qint64(0)); // the check at start never locks
        QCOMPARE(backend.requestsTo(kPin).size(), (storedPin.isEmpty() || pinStatus == 0) ? 0 : 1);
        if (route == QLatin1String("VersionsPage")) {
            QCOMPARE(deviceReadsAtNavigation, 0);
            if (!storedPin.isEmpty())
                QCOMPARE(app->gameZoneCode(), QStringLiteral("DZ"));
            return;
        }
        StartingPageWidget *p = page();
        // A kept PIN still signs this PC in: it waits, with the reason, and
        // no box waits for a click at start.
        const bool kept = !pinAfter.isEmpty();
        QCOMPARE(p->centreState(), kept ? QStringLiteral("loading") : QStringLiteral("form"));
        QVERIFY(p->model()->isVideoShown);
        QVERIFY(isActive(p->model()->refreshTimer));
        QVERIFY(isActive(p->model()->lockCountdownTimer));
        QLabel *line = kept ? p->waitingLine() : p->codeForm()->errorLabel();
        QCOMPARE(line->text(), errorLine);
        QCOMPARE(line->isVisibleTo(p), !errorLine.isEmpty());
        QVERIFY(p->refreshButton()->isVisibleTo(p));
        QVERIFY(alerts.isEmpty());
        QVERIFY(p->infoButton()->isVisibleTo(p));
        QVERIFY(!p->backButton()->isVisibleTo(p));
        QVERIFY(p->backgroundVideo() == nullptr); // no address: black
    }

    // Typed and pasted text alike keep at most six digits; the field shows bullets.
    void codeFieldMask()
    {
        StartingPageWidget *p = openPage();
        QLineEdit *field = p->codeForm()->field();
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QTest::keyClicks(field, QStringLiteral("12ab34567"));
        QCOMPARE(field->text(), QStringLiteral("123456"));
        field->clear();
        QApplication::clipboard()->setText(QStringLiteral("9 8-7x6٣"));
        field->paste();
        QCOMPARE(field->text(), QStringLiteral("9876"));
        // The button follows the field once the typing has paused.
        field->clear();
        QTest::keyClicks(field, QStringLiteral("123"));
        QTRY_VERIFY(!p->codeForm()->button()->isButtonEnabled());
        QTest::keyClicks(field, QStringLiteral("4"));
        QVERIFY(!p->codeForm()->button()->isButtonEnabled());
        QTRY_VERIFY(p->codeForm()->button()->isButtonEnabled());
    }

    // A refused PIN: the backend's error on the line, one failure counted,
    // the PIN nowhere in the console (request URLs included).
    void pinRefused()
    {
        openPage();
        typeCode(QStringLiteral("4821"));
        press();
        QCOMPARE(page()->codeForm()->errorLabel()->text(), QStringLiteral("Wrong PIN"));
        QCOMPARE(app->pinCodeErrorsCount(), qint64(1));
        QCOMPARE(app->pinCode(), QString());
        QCOMPARE(page()->codeForm()->field()->text(), QString());
        QCOMPARE(backend.requestsTo(kPin).size(), 1);
        QCOMPARE(backend.requestsTo(kPin).first().query.queryItemValue("pin"), QStringLiteral("4821"));
        QVERIFY(alerts.isEmpty());
        for (const QString &line : testsupport::capturedLines())
            QVERIFY2(!line.contains(QStringLiteral("4821")), qPrintable(line));
    }

    // An accepted PIN shows the game server's card; the back chevron leads back.
    void pinAccepted()
    {
        backend.setReply(kPin, FakeReply::json(gameServer(QStringLiteral("DZ"))));
        app->setPinCodeErrorsCount(2);
        openPage();
        typeCode(QStringLiteral("4821"));
        press();
        QCOMPARE(page()->centreState(), QStringLiteral("server"));
        QCOMPARE(page()->gameServerTitle()->text(), QStringLiteral("Demo · Демо · 演示"));
        QCOMPARE(app->pinCode(), QStringLiteral("4821"));
        QCOMPARE(app->gameZoneCode(), QStringLiteral("DZ"));
        QCOMPARE(app->pinCodeErrorsCount(), qint64(0));
        QVERIFY(page()->backButton()->isVisibleTo(page()));
        QVERIFY(!page()->contactLinks()->isVisibleTo(page()));
        for (const QString &line : testsupport::capturedLines())
            QVERIFY2(!line.contains(QStringLiteral("4821")), qPrintable(line));

        bool back = false;
        page()->pressBack([&] { back = true; });
        QTRY_VERIFY(back);
        QCOMPARE(app->pinCode(), QString());
        QCOMPARE(app->gameZoneCode(), QString());
        QCOMPARE(page()->centreState(), QStringLiteral("form"));
    }

    // Pairing sends the raw identifier and opens the starting page again; a
    // refusal alerts and counts; without an identifier nothing is sent.
    void pairing_data()
    {
        QTest::addColumn<bool>("hasId");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("countAfter");
        QTest::addColumn<QString>("alert");
        QTest::newRow("paired") << true << 200 << 1 << 0 << "";
        QTest::newRow("refused") << true << 400 << 1 << 1 << "Code expired";
        QTest::newRow("no identifier") << false << 200 << 0 << 0 << "identity";
        QTest::newRow("no answer") << true << 0 << 0 << 0 << kNoAnswer;
    }
    void pairing()
    {
        QFETCH(bool, hasId);
        QFETCH(int, status);
        QFETCH(int, requests);
        QFETCH(int, countAfter);
        QFETCH(QString, alert);
        writeMachineId(hasId ? std::optional(kRawId) : std::nullopt);
        // The answer echoes outside text: only its size may reach the log.
        const QString echoed = QStringLiteral("x\n[09:00:00] Set pin-code ") + QString(5000, u'y');
        if (status == 200)
            backend.setReply(kRegister, FakeReply::json(QJsonObject{{"ok", true}, {"note", echoed}}));
        StartingPageWidget *before = openPage();
        if (status == 0)
            QVDevEnvironmentValues::instance().serviceAPIUrl = QStringLiteral("http://127.0.0.1:1");
        typeCode(QStringLiteral("735910"));
        QSignalSpy navigated(router, &QVRouter::pageChanged);
        press();
        QCOMPARE(backend.requestsTo(kRegister).size(), requests);
        if (requests) {
            const QJsonObject body = QJsonDocument::fromJson(backend.requestsTo(kRegister).first().body).object();
            QCOMPARE(body.value("code").toString(), QStringLiteral("735910"));
            QCOMPARE(body.value("device_identificator").toString(), kRawId);
        }
        QCOMPARE(app->pinCodeErrorsCount(), qint64(countAfter));
        for (const QString &line : testsupport::capturedLines())
            QVERIFY2(!line.contains(QStringLiteral("Set pin-code")) && !line.contains(QStringLiteral("yyyy")),
                     qPrintable(line.left(200)));
        if (alert.isEmpty()) {
            QCOMPARE(testsupport::capturedLines()
                         .filter(QRegularExpression(QStringLiteral("^Pairing answer: status 200, \\d+ bytes$")))
                         .size(),
                     1);
            QVERIFY(alerts.isEmpty());
            QCOMPARE(navigated.size(), 1);
            QTRY_VERIFY(page() != before && page()); // the starting page anew
            QCOMPARE(router->currentRouteName(), QStringLiteral("StartingPage"));
            return;
        }
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().first, QStringLiteral("Error"));
        QVERIFY2(alerts.first().second.contains(alert), qPrintable(alerts.first().second));
        QCOMPARE(page()->codeForm()->errorLabel()->text(), alerts.first().second);
        QCOMPARE(navigated.size(), 0);
    }

    // Only the backend's refusal of a code is a failure. A server error, a
    // throttle, a gateway's or proxy's own page, a refused connection or a
    // time-out say nothing about the code: a stored PIN stays, nothing is
    // counted (so two earlier failures do not lock), the alert says what
    // happened (at start, with nobody at the keyboard, the waiting line does),
    // and the refresh tick signs in once the server is back, with no click.
    void serverTrouble_data()
    {
        QTest::addColumn<QString>("flow"); // "stored PIN", "typed PIN" or "pairing"
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("alert"); // also the error line, unless a PIN is refused
        const struct
        {
            const char *trouble;
            bool refused;
            QString alert;
        } cases[] = {
            {"503 with an error member", false, serverError(503)},
            {"502 proxy page", false, serverError(502)},
            {"429 with an error member", false, serverError(429)},
            {"401 of the gateway", false, serverError(401)},
            {"404 proxy page", false, serverError(404)},
            {"connection refused", false, kNoAnswer},
            {"time-out", false, kNoAnswer},
            {"refusal", true, QString()},
        };
        for (const char *flow : {"stored PIN", "typed PIN", "pairing"})
            for (const auto &c : cases) {
                QString alert = c.alert;
                if (c.refused)
                    alert = QLatin1String(flow) == QLatin1String("pairing") ? QStringLiteral("Code expired") : QString();
                QTest::addRow("%s, %s", flow, c.trouble) << flow << c.trouble << "en" << c.refused << alert;
            }
        QTest::newRow("pairing, 503, Russian")
            << "pairing" << "503 with an error member" << "ru" << false
            << QStringLiteral("Сервер сейчас не может проверить код (ошибка 503). Пожалуйста, повторите попытку позже.");
    }
    void serverTrouble()
    {
        QFETCH(QString, flow);
        QFETCH(QString, trouble);
        QFETCH(QString, language);
        QFETCH(bool, refused);
        QFETCH(QString, alert);
        QVLanguageController::instance()->setLocale(language);
        const bool pairing = flow == QLatin1String("pairing");
        const QString path = pairing ? kRegister : kPin;
        if (trouble.startsWith(QLatin1String("503")))
            backend.setReply(path, FakeReply::error(503, QStringLiteral("Service Unavailable")));
        else if (trouble.startsWith(QLatin1String("502")))
            backend.setReply(path, FakeReply::text("<html><h1>502 Bad Gateway</h1></html>", 502));
        else if (trouble.startsWith(QLatin1String("429")))
            backend.setReply(path, FakeReply::error(429, QStringLiteral("Too many requests")));
        else if (trouble.startsWith(QLatin1String("401")))
            backend.setReply(path, FakeReply::json(QJsonObject{{"msg", "Invalid JWT"}}, 401));
        else if (trouble.startsWith(QLatin1String("404")))
            backend.setReply(path, FakeReply::text("<html><h1>404 Not Found</h1></html>", 404));
        else if (trouble == QLatin1String("time-out")) {
            backend.setReply(path, FakeReply::hang());
            ApiManager::instance().setCallDeadline(300);
        } // "refusal": the 401 "Wrong PIN" and 400 "Code expired" of init()
        const auto troubleStarts = [&] {
            if (trouble == QLatin1String("connection refused"))
                QVDevEnvironmentValues::instance().serviceAPIUrl = QStringLiteral("http://127.0.0.1:1");
        };
        app->setPinCodeErrorsCount(2);
        const QString storedPin = flow == QLatin1String("stored PIN") ? QStringLiteral("1234") : QString();
        app->setPinCode(storedPin);
        if (!storedPin.isEmpty()) {
            StartingPageModel::periods().refresh = std::chrono::milliseconds(100);
            troubleStarts();
            openPage();
        } else {
            openPage();
            troubleStarts();
            typeCode(pairing ? QStringLiteral("735910") : QStringLiteral("4821"));
            press();
        }

        StartingPageWidget *p = page();
        QCOMPARE(router->currentRouteName(), QStringLiteral("StartingPage"));
        // A stored PIN kept through the trouble still signs the PC in: the page
        // waits with the reason under "Loading.." instead of the empty form.
        const bool waiting = !refused && !storedPin.isEmpty();
        QCOMPARE(p->centreState(), waiting ? QStringLiteral("loading") : QStringLiteral("form"));
        QCOMPARE(app->pinCode(), refused ? QString() : storedPin);
        QCOMPARE(app->pinCodeErrorsCount(), qint64(refused ? 3 : 2));
        // A press that makes the third failure locks; the check at start never does.
        QCOMPARE(app->pinCodeErrorsBlockTime() > 0, refused && storedPin.isEmpty());
        if (alert.isEmpty()) {
            QVERIFY(alerts.isEmpty());
            QCOMPARE(p->codeForm()->errorLabel()->text(), QStringLiteral("Wrong PIN"));
        } else if (waiting) {
            // Nobody may be at the keyboard of a PC started by its schedule.
            QVERIFY(alerts.isEmpty());
            QCOMPARE(p->waitingLine()->text(), alert);
            QVERIFY(p->waitingLine()->isVisibleTo(p));
        } else {
            QCOMPARE(alerts.size(), 1);
            QCOMPARE(alerts.first().first, language == QLatin1String("ru") ? QStringLiteral("Ошибка")
                                                                          : QStringLiteral("Error"));
            QCOMPARE(alerts.first().second, alert);
            QCOMPARE(p->codeForm()->errorLabel()->text(), alert);
        }
        if (waiting) {
            // The ticks keep trying quietly while the trouble lasts ...
            QTRY_VERIFY(linesContaining(QStringLiteral("Pin-code check: no answer")) >= 3);
            QVERIFY(alerts.isEmpty());
            QCOMPARE(page()->centreState(), QStringLiteral("loading"));
            QCOMPARE(app->pinCode(), storedPin);
            QCOMPARE(app->pinCodeErrorsCount(), qint64(2));
            // ... and, with no click, the start goes on once the server answers again.
            QVDevEnvironmentValues::instance().serviceAPIUrl = backend.baseUrl();
            backend.setReply(kPin, FakeReply::json(gameServer(QStringLiteral("DZ"))));
            QTRY_COMPARE(router->currentRouteName(), QStringLiteral("VersionsPage"));
            QVERIFY(alerts.isEmpty());
            QCOMPARE(app->pinCode(), storedPin);
            QCOMPARE(app->gameZoneCode(), QStringLiteral("DZ"));
            QCOMPARE(app->pinCodeErrorsCount(), qint64(0));
            return;
        }
        if (!storedPin.isEmpty()) {
            // Its fast tick and the answers still under way would reach the next row.
            QPointer<StartingPageWidget> gone = page();
            std::weak_ptr<StartingPageModel> model = gone->model()->weak_from_this();
            router->goNamed(QStringLiteral("NewsPage"));
            QTRY_VERIFY(!gone && model.expired());
        }
    }

    // Three failures of any kind lock the form for 600 s of open page.
    void threeFailuresLock()
    {
        openPage();
        for (const QString &code : {QStringLiteral("1111"), QStringLiteral("222222"), QStringLiteral("3333")}) {
            QVERIFY(!page()->codeForm()->lockLabel()->isVisibleTo(page()));
            typeCode(code);
            press();
        }
        QCOMPARE(app->pinCodeErrorsCount(), qint64(3));
        QVERIFY(app->pinCodeErrorsBlockTime() > 590); // the countdown already runs
        ActivationCodeForm *form = page()->codeForm();
        QVERIFY(form->lockLabel()->isVisibleTo(page()));
        QCOMPARE(form->lockLabel()->text(), QStringLiteral("Too many invalid PIN attempts. Please try again later!"));
        QVERIFY(!form->field()->isVisibleTo(page()));
        QCOMPARE(form->errorLabel()->text(), QStringLiteral("Wrong PIN"));
    }

    // A stored remainder counts down on the open page after a restart; then
    // the count is 0 and the form is back. Other pages do not count.
    void lockOutSurvivesRestart()
    {
        app->setPinCodeErrorsCount(3);
        app->setPinCodeErrorsBlockTime(2);
        app->reset();
        app->initializePersistedState(PreferencesStore::instance());
        QCOMPARE(app->pinCodeErrorsBlockTime(), qint64(2));
        openPage();
        QTRY_COMPARE(app->pinCodeErrorsBlockTime(), qint64(0));
        QCOMPARE(app->pinCodeErrorsCount(), qint64(0));
        QVERIFY(page()->codeForm()->field()->isVisibleTo(page()));

        QPointer<StartingPageWidget> gone = page();
        router->goNamed(QStringLiteral("NewsPage"));
        QTRY_VERIFY(!gone);
        app->setPinCodeErrorsBlockTime(5);
        // A countdown left running would have ticked before this one ticks thrice.
        int ticks = 0;
        auto marker = InstantTimer::periodic(StartingPageModel::periods().countdown, [&](InstantTimer &) { ++ticks; });
        QTRY_VERIFY(ticks >= 3);
        marker->cancel();
        QCOMPARE(app->pinCodeErrorsBlockTime(), qint64(5));
    }

    // A PIN kept after an unanswered check is tried again by the refresh.
    void refreshRetriesKeptPin()
    {
        app->setPinCode(QStringLiteral("5150"));
        QVDevEnvironmentValues::instance().serviceAPIUrl = QStringLiteral("http://127.0.0.1:1");
        openPage();
        QCOMPARE(app->pinCode(), QStringLiteral("5150"));
        QVDevEnvironmentValues::instance().serviceAPIUrl = backend.baseUrl();
        backend.setReply(kPin, FakeReply::json(gameServer(QStringLiteral("DZ"))));
        bool done = false;
        page()->pressRefresh([&] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(backend.requestsTo(kPin).size(), 1);
        QTRY_COMPARE(router->currentRouteName(), QStringLiteral("VersionsPage"));
        QCOMPARE(app->gameZoneCode(), QStringLiteral("DZ"));
    }

    // The 60 s tick retries a kept PIN too, without an alert each time.
    void tickRetriesKeptPinQuietly()
    {
        StartingPageModel::periods().refresh = std::chrono::milliseconds(100);
        app->setPinCode(QStringLiteral("5150"));
        QVDevEnvironmentValues::instance().serviceAPIUrl = QStringLiteral("http://127.0.0.1:1");
        openPage();
        // Two ticks have retried against no server, each without an alert.
        QTRY_VERIFY(linesContaining(QStringLiteral("Pin-code check: no answer")) >= 3);
        QVERIFY(alerts.isEmpty());
        QCOMPARE(app->pinCode(), QStringLiteral("5150"));
        QVDevEnvironmentValues::instance().serviceAPIUrl = backend.baseUrl();
        backend.setReply(kPin, FakeReply::json(gameServer(QStringLiteral("DZ"))));
        QTRY_COMPARE(router->currentRouteName(), QStringLiteral("VersionsPage"));
        StartingPageModel::periods().refresh = std::chrono::milliseconds(60000);
    }

    // Zone cards replace the form; a tap stores the record and drops the PIN
    // and its game server before the versions page opens.
    void zoneCardTap()
    {
        backend.setReply(kDevices, FakeReply::json(QJsonArray{zone("Z1", "Северный порт"), zone("Z2", "<b>北港</b>")}));
        StartingPageWidget *p = openPage();
        QCOMPARE(p->centreState(), QStringLiteral("zones"));
        // A PIN's game server from before: the zone cards win over its card.
        app->gameServer = *GameServerStruct::maybeFromMap(gameServer(QStringLiteral("OTHER")));
        p->refresh();
        QCOMPARE(p->centreState(), QStringLiteral("zones"));
        QCOMPARE(p->zoneCards().size(), 2);
        QCOMPARE(p->zoneCards().at(1)->titleLabel()->textFormat(), Qt::PlainText);
        QVERIFY(p->backButton()->isVisibleTo(p)); // the PIN's server has a title
        QVERIFY(!p->contactLinks()->isVisibleTo(p));
        app->setPinCode(QStringLiteral("1234"));
        p->zoneCards().at(1)->tapped();
        QCOMPARE(router->currentRouteName(), QStringLiteral("VersionsPage"));
        QCOMPARE(app->device().gameZoneCode(), QStringLiteral("Z2"));
        QCOMPARE(app->gameZoneCode(), QStringLiteral("Z2"));
        QCOMPARE(app->pinCode(), QString());
        QCOMPARE(app->gameServer, GameServerStruct());
        QVERIFY(app->isDataLoading && app->isVersionsReloadRequired && app->isGamesReloadRequired);
        app->reset();
        app->initializePersistedState(PreferencesStore::instance());
        QCOMPARE(app->device().gameZoneCode(), QStringLiteral("Z2"));
    }

    // A zone title wraps inside its card, under the picture and off the frame;
    // one too long for the room ends in an ellipsis and is whole in the tooltip.
    void zoneTitleFitsCard_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << "Северный порт" << false;
        QTest::newRow("two lines") << "Northern Harbour Arena Hall" << false;
        QTest::newRow("60 letters") << "Northern Harbour Arena Extended Multiplayer Zone Hall Number 2" << true;
        QTest::newRow("60 letters, Cyrillic") << "Москва, Тверская 12 — зона виртуальной реальности и квестов" << true;
        QTest::newRow("CJK") << "北港虚拟现实体验中心第二多人游戏区域大厅与休息室和观众席" << true;
        // Two lines of the taller Chinese fallback font fit as two Russian ones do.
        QTest::newRow("CJK, two lines") << "北港虚拟现实体验中心第二游戏区" << false;
        QTest::newRow("Cyrillic, two lines") << "Северный порт, зал виртуальной" << false;
        QTest::newRow("one long word") << "Supercalifragilisticexpialidociousvirtualrealityarena" << true;
    }
    void zoneTitleFitsCard()
    {
        QFETCH(QString, title);
        QFETCH(bool, cut);
        DeviceStruct record;
        record.setGameZoneTitle(title);
        ZoneCard card(record);
        card.layout()->activate();
        const QLabel *label = card.titleLabel();
        const QString shown = label->text();
        QVERIFY2(textFitsBox(label, shown), qPrintable(shown));
        QVERIFY(QRect(4, 4, 292, 292).contains(label->geometry())); // inside the frame
        QVERIFY(label->y() >= card.picture()->geometry().bottom() + 12);
        QVERIFY(label->contentsRect().left() >= 8); // air between the text and the frame
        if (!cut) {
            QCOMPARE(shown, title);
            QCOMPARE(label->toolTip(), QString());
            return;
        }
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY(title.startsWith(shown.chopped(1).trimmed()));
        QVERIFY(shown.size() > 8); // cut at the end of the room, not early
        QCOMPARE(label->toolTip(), title);
    }

    // The long texts of the page stay inside the window in every language: the
    // game-server title ends in an ellipsis, the contact heading wraps.
    // The start-business line left alone: its rainbow and its pulse repaint
    // the cells of the line where its text has ink, and nothing more of it.
    void idleLineRepaintsOnlyItsText()
    {
        StartingPageWidget *p = openPage();
        QCOMPARE(p->centreState(), QStringLiteral("form"));
        QWidget *line = nullptr;
        for (QWidget *w = p->startBusinessText(); w && !line; w = w->parentWidget())
            line = qobject_cast<RainbowAnimatedWidget *>(w);
        QVERIFY(line);
        auto *rainbow = static_cast<RainbowAnimatedWidget *>(line);
        QTRY_VERIFY(!rainbow->frameRegion().isEmpty());
        QCoreApplication::processEvents();
        {
            // A busy machine may still be settling the page's first frames.
            testsupport::PaintCounter settling;
            QTRY_VERIFY(settling.of(line) >= 10);
        }
        const int masks = rainbow->masksTaken();
        testsupport::PaintCounter paints;
        QTRY_VERIFY(paints.of(line) >= 10);
        const QRegion painted = paints.regionOf(line);
        QVERIFY2((painted - rainbow->frameRegion()).isEmpty(),
                 qPrintable(QStringLiteral("%1 beyond the text's cells").arg((painted - rainbow->frameRegion()).boundingRect().width())));
        QVERIFY(rainbow->frameRegion().boundingRect().width() < line->width() * 3 / 4);
        QCOMPARE(rainbow->masksTaken(), masks);
    }

    // The code card's glow swells over 1.8 s without end: the card, and all
    // it holds, is repainted at the glow's steps, not on every frame.
    void cardGlowRepaintsTheCardAtItsSteps()
    {
        StartingPageWidget *p = openPage();
        QCOMPARE(p->centreState(), QStringLiteral("form"));
        QWidget *card = p->codeForm()->titleLabel()->parentWidget()->parentWidget();
        QVariantAnimation *swell = nullptr;
        for (QVariantAnimation *a : p->codeForm()->findChildren<QVariantAnimation *>())
            if (a->duration() == 1800)
                swell = a;
        QVERIFY(swell);
        swell->stop();
        QCoreApplication::processEvents();

        testsupport::PaintCounter paints;
        constexpr int kFrames = 60; // one swell at 30 ms a frame
        for (int frame = 0; frame < kFrames; ++frame) {
            swell->setCurrentTime(frame * 1800 / kFrames);
            QCoreApplication::processEvents();
        }
        QVERIFY2(paints.of(card) > 4, qPrintable(QString::number(paints.of(card)))); // the glow moved
        QVERIFY2(paints.of(card) <= kFrames * 6 / 10, qPrintable(QString::number(paints.of(card))));
    }

    void pageTextsFit_data()
    {
        QTest::addColumn<QString>("language");
        for (const char *language : {"en", "ru", "zh_Hans"})
            QTest::newRow(language) << language;
    }
    void pageTextsFit()
    {
        QFETCH(QString, language);
        QVLanguageController::instance()->setLocale(language);
        VenueSettings::setValue(VenueSettings::kTelegramBotInternational, QStringLiteral("https://t.me/int_bot"));
        VenueSettings::setValue(VenueSettings::kTelegramBotRu, QStringLiteral("https://t.me/ru_bot"));
        StartingPageWidget *p = openPage();
        QCOMPARE(p->centreState(), QStringLiteral("form"));
        const QLabel *heading = p->contactsHeading();
        QVERIFY(heading->isVisibleTo(p));
        QVERIFY2(textFitsBox(heading, heading->text()), qPrintable(heading->text()));
        const QRect headingBox(heading->mapTo(p, QPoint(0, 0)), heading->size());
        QVERIFY(p->rect().contains(headingBox));
        QVERIFY(headingBox.bottom() < p->telegramCard()->mapTo(p, QPoint(0, 0)).y());
        VenueSettings::setValue(VenueSettings::kTelegramBotInternational, QString());
        VenueSettings::setValue(VenueSettings::kTelegramBotRu, QString());

        const QString title = QStringLiteral("Demo server of the Northern Harbour Arena · Демо-сервер Северного "
                                             "порта · 北港演示服务器 · Extended multiplayer hall");
        QJsonObject server = gameServer(QStringLiteral("DZ"));
        server.insert("title", title);
        app->gameServer = *GameServerStruct::maybeFromMap(server);
        p->refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(p->centreState(), QStringLiteral("server"));
        QVTextLabel *label = p->gameServerTitle();
        const QRect box(label->mapTo(p, QPoint(0, 0)), label->size());
        QVERIFY2(box.left() >= 60 && box.right() < p->width() - 60, qPrintable(QString::number(box.width())));
        QVERIFY(label->displayedText().endsWith(QChar(0x2026)));
        QCOMPARE(label->toolTip(), title);
        app->gameServer = *GameServerStruct::maybeFromMap(gameServer(QStringLiteral("DZ")));
        p->refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(label->displayedText(), label->text());
        QCOMPARE(label->toolTip(), QString());
        app->gameServer = GameServerStruct();
    }

    // The zone row's scroll bar has the theme's red thumb, and no track or
    // arrows of its own: the page's dark shows around it.
    void zoneRowScrollBarIsThemed()
    {
        QScrollBar *bar = openZoneRowWiderThanTheWindow(5);
        QVERIFY(bar);
        const QImage shot = bar->grab().toImage();
        int red = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                red += shot.pixelColor(x, y) == QuorvinStyle::scrollBarThumb() ? 1 : 0;
        QVERIFY2(red > shot.width() / 8, qPrintable(QString::number(red)));

        const QImage withBar = window->grab().toImage();
        bar->hide();
        const QImage withoutBar = window->grab().toImage();
        bar->show();
        // Along the track past the thumb, and at the end where an arrow was.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Horizontal;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.pageStep = bar->pageStep();
        const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        QVERIFY(thumb.right() < bar->width() - 10);
        const int y = bar->height() / 2;
        for (int x : {thumb.right() + 3, (thumb.right() + bar->width()) / 2, bar->width() - 2}) {
            const QPoint at = bar->mapTo(window, QPoint(x, y));
            QCOMPARE(withBar.pixelColor(at), withoutBar.pixelColor(at));
        }
    }

    // Contacts: a channel without an address has no card; Telegram picks the
    // bot by the whole locale text, so only "ru" opens the Russian one.
    void contacts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("telegram");
        for (const QString &language : QVLocalizations::languages())
            QTest::newRow(qPrintable(language))
                << language
                << (language == QLatin1String("ru") ? QStringLiteral("https://t.me/ru_bot")
                                                    : QStringLiteral("https://t.me/int_bot"));
    }
    void contacts()
    {
        QFETCH(QString, language);
        QFETCH(QString, telegram);
        QVLanguageController::instance()->setLocale(language);
        VenueSettings::setValue(VenueSettings::kTelegramBotRu, QStringLiteral("https://t.me/ru_bot"));
        VenueSettings::setValue(VenueSettings::kTelegramBotInternational, QStringLiteral("https://t.me/int_bot"));
        QVDevEnvironmentValues::instance().vKGroup = QStringLiteral("https://vk.com/club");
        StartingPageWidget *p = openPage();
        QVERIFY(p->contactLinks()->isVisibleTo(p));
        QVERIFY(p->telegramCard()->isVisibleTo(p));
        QVERIFY(!p->whatsAppCard()->isVisibleTo(p)); // "-"
        QVERIFY(p->vkCard()->isVisibleTo(p));
        p->telegramCard()->tapped();
        p->vkCard()->tapped();
        QCOMPARE(openedUrls, (QStringList{telegram, "https://vk.com/club"}));
        VenueSettings::setValue(VenueSettings::kTelegramBotRu, QString());
        VenueSettings::setValue(VenueSettings::kTelegramBotInternational, QString());
    }

    // Tab reaches every control a click reaches (the contact cards, the zone
    // cards, the buttons), marks it, and Space or Enter on a card taps it.
    void tabReachesWhatAClickReaches_data()
    {
        QTest::addColumn<bool>("zones");
        QTest::newRow("code form and contacts") << false;
        QTest::newRow("zone row") << true;
    }
    void tabReachesWhatAClickReaches()
    {
        QFETCH(bool, zones);
        if (zones)
            backend.setReply(kDevices, FakeReply::json(QJsonArray{zone("Z1", "North"), zone("Z2", "South")}));
        VenueSettings::setValue(VenueSettings::kTelegramBotInternational, QStringLiteral("https://t.me/int_bot"));
        QVDevEnvironmentValues::instance().techsupportBotEnWA = QStringLiteral("https://wa.me/1");
        QVDevEnvironmentValues::instance().vKGroup = QStringLiteral("https://vk.com/club");
        StartingPageWidget *p = openPage();
        QVERIFY(p);
        QCOMPARE(p->centreState(), zones ? QStringLiteral("zones") : QStringLiteral("form"));
        if (zones)
            QTRY_VERIFY(p->zoneCards().size() == 2 && p->zoneCards().at(1)->isVisible());
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QList<QWidget *> clickable;
        for (QWidget *w : p->findChildren<QWidget *>())
            // (The code field's own key icon is the field's.)
            if ((qobject_cast<TapCard *>(w) || qobject_cast<QAbstractButton *>(w)) && w->isVisible() && w->isEnabled()
                && !w->testAttribute(Qt::WA_TransparentForMouseEvents) && !qobject_cast<QLineEdit *>(w->parent()))
                clickable << w;
        QCOMPARE(clickable.contains(p->telegramCard()), !zones);
        QCOMPARE(clickable.contains(p->whatsAppCard()), !zones);
        QCOMPARE(clickable.contains(p->vkCard()), !zones);
        QCOMPARE(clickable.contains(p->zoneCards().value(1)), zones);

        p->setFocus(Qt::OtherFocusReason);
        QSet<QWidget *> reached;
        for (int i = 0; i < 3 * clickable.size() + 10; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            reached << focused;
            if (auto *card = qobject_cast<TapCard *>(focused))
                QVERIFY(card->showsFocusMark());
        }
        for (QWidget *w : std::as_const(clickable))
            QVERIFY2(reached.contains(w), qPrintable(w->metaObject()->className() + QStringLiteral(" ")
                                                     + w->objectName()));
        if (zones)
            return;

        // The focused card wears the white ring and taps on Space and Enter.
        ContactLinkCard *vk = p->vkCard();
        const QPoint ring = vk->mapTo(window, QPoint(vk->width() / 2, 2));
        const QColor before = window->grab().toImage().pixelColor(ring);
        while (QApplication::focusWidget() != vk)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QColor after = window->grab().toImage().pixelColor(ring);
        QVERIFY2(after != before && qGray(after.rgb()) > 200,
                 qPrintable(before.name() + QStringLiteral(" -> ") + after.name()));
        QTest::keyClick(vk, Qt::Key_Space);
        QTest::keyClick(p->telegramCard(), Qt::Key_Return);
        QCOMPARE(openedUrls, (QStringList{"https://vk.com/club", "https://t.me/int_bot"}));
        VenueSettings::setValue(VenueSettings::kTelegramBotInternational, QString());
    }

    // The code form is reached first: Tab from the page lands on the code field.
    void tabStartsAtTheCodeField()
    {
        StartingPageWidget *p = openPage();
        QVERIFY(p);
        QCOMPARE(p->centreState(), QStringLiteral("form"));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        p->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(p, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), p->codeForm()->field());
    }

    // The zone row follows the keyboard and the wheel: Tab into a scrolled
    // row shows the card it lands on, and a plain (vertical) wheel turns the row.
    void zoneRowFollowsTabAndWheel()
    {
        QScrollBar *bar = openZoneRowWiderThanTheWindow(6);
        QVERIFY(bar);
        StartingPageWidget *p = page();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));

        QWidget *viewport = p->zoneRow()->viewport();
        const auto turn = [&](int delta) {
            const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        };
        QCOMPARE(bar->value(), 0);
        turn(-120); // towards the user: on along the row
        QVERIFY2(bar->value() > 0, "a vertical wheel did not turn the row");
        const int turned = bar->value();
        turn(120);
        QVERIFY(bar->value() < turned);

        // Scrolled to the end, the first card lies off the screen.
        bar->setValue(bar->maximum());
        const auto shown = [&](QWidget *card) {
            return viewport->rect().contains(QRect(card->mapTo(viewport, QPoint()), card->size()));
        };
        QVERIFY(!shown(p->zoneCards().first()));
        p->refreshButton()->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 20 && !qobject_cast<ZoneCard *>(QApplication::focusWidget()); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto *card = qobject_cast<ZoneCard *>(QApplication::focusWidget());
        QVERIFY2(card, "Tab reached no zone card");
        QVERIFY2(shown(card), qPrintable(card->record().gameZoneTitle()));
    }

    // From the code field, Tab lands on "Activate and Log In" and marks it.
    void tabMarksActivate()
    {
        StartingPageWidget *p = openPage();
        QVERIFY(p);
        typeCode(QStringLiteral("1234"));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QLineEdit *field = p->codeForm()->field();
        field->setFocus(Qt::MouseFocusReason);
        QVERIFY(field->hasFocus());
        QVRaisedButton *activate = p->codeForm()->button()->button();
        const QPoint ring = activate->mapTo(window, QPoint(2, activate->height() / 2));
        const QColor before = window->grab().toImage().pixelColor(ring);
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), activate);
        QVERIFY(activate->showsFocusMark());
        const QColor after = window->grab().toImage().pixelColor(ring);
        QVERIFY2(after != before && qGray(after.rgb()) > 200,
                 qPrintable(before.name() + QStringLiteral(" -> ") + after.name()));
    }
};

QTEST_MAIN(TestStartingPage)
#include "test_starting_page.moc"
