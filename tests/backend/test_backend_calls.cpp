// Every backend call against the fake backend: the exact method, path, query,
// headers and body on the wire, and the readers of the answers.
#include "launcher/backend/api_requests/api_calls.h"
#include "knowledge_base_oijrvm/backend/api_requests/service_api_group.h"
#include "knowledge_base_oijrvm/quorvin/library_values.h"
#include "launcher/environment_values.h"
#include "tests/support/fake_backend.h"

#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using testsupport::FakeBackend;
using testsupport::FakeReply;

namespace {

// Each value names one backend call for start to issue; the Q_DECLARE_METATYPE below lets it serve
// as a QTest data column.
enum class Call { Versions, Games, Devices, UpdateVersion, Register, RegisterNoId, PinCheck, News };

// Issues the selected call with fixed arguments. wireForm_data's expected bodies and queries are
// built from exactly these values: Versions sends "hash", "Z1", true, "ru" and "0042", and those
// reappear in the "versions" row's body, so a change here needs the matching row changed too.
void start(Call which, QObject *context, ApiCallCallback done)
{
    switch (which) {
    case Call::Versions:
        ServiceAPIFunctionsGroup::getVersionsCall.call(QStringLiteral("hash"), QStringLiteral("Z1"), true,
                                                       QStringLiteral("ru"), QStringLiteral("0042"), context, done);
        break;
    case Call::Games:
        ServiceAPIFunctionsGroup::getGamesCall.call(QStringLiteral("hash"), QStringLiteral("Z1"), QStringLiteral("en"),
                                                    QString(), context, done);
        break;
    case Call::Devices:
        ServiceAPIFunctionsGroup::getDevicesCall.call(QStringLiteral("abc"), context, done);
        break;
    case Call::UpdateVersion:
        ServiceAPIFunctionsGroup::updateLauncherVersionCall.call(QStringLiteral("1.2.3"), QStringLiteral("hash"),
                                                                 context, done);
        break;
    case Call::Register:
        ServiceAPIFunctionsGroup::registerDeviceCall.call(QStringLiteral("123456"), QStringLiteral("U:B:D"), context, done);
        break;
    case Call::RegisterNoId:
        // With std::nullopt for the device identifier, the expected body carries
        // "device_identificator": null rather than dropping the key.
        ServiceAPIFunctionsGroup::registerDeviceCall.call(QStringLiteral("123456"), std::nullopt, context, done);
        break;
    case Call::PinCheck:
        ServiceAPIFunctionsGroup::checkPinCodeCall.call(QStringLiteral("0042"), context, done);
        break;
    case Call::News:
        // News is the only call made through ServiceRestAPIGroup; wireForm expects a /rest/v1 path
        // and different auth headers for it.
        ServiceRestAPIGroup::getNewsCall.call(QStringLiteral("en"), context, done);
        break;
    }
}

// Drives one call to completion by spinning the event loop for up to 10 s until the callback has
// stored a response. On timeout it returns statusCode -2, which differs from the -1 that
// failuresReachTheCaller expects, so a hung wait cannot pass as a transport failure.
ApiCallResponse run(Call which)
{
    std::optional<ApiCallResponse> result;
    // The context object lives only as long as this function.
    QObject context;
    start(which, &context, [&](const ApiCallResponse &r) { result = r; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
        return ApiCallResponse{std::nullopt, -2, std::nullopt};
    return *result;
}

// Wraps a top-level array or object in a QJsonValue, so the readers get the same shape a response
// body has. Text that is not valid JSON yields a null document, which is not an array, so it
// becomes an empty object.
QJsonValue parse(const char *json)
{
    return QJsonDocument::fromJson(json).isArray() ? QJsonValue(QJsonDocument::fromJson(json).array())
                                                   : QJsonValue(QJsonDocument::fromJson(json).object());
}

} // namespace

// Needed so that QFETCH(Call, call) and addColumn<Call> compile.
Q_DECLARE_METATYPE(Call)

class TestBackendCalls : public QObject
{
    Q_OBJECT
    FakeBackend backend;

private Q_SLOTS:
    // Starts the fake backend once and points the environment values at it. The server name is
    // padded with spaces on purpose: wireForm expects the header resolveServerName builds from
    // "Venue-1", which proves the padding is trimmed before the header is sent.
    void initTestCase()
    {
        QVERIFY(backend.start());
        auto &env = QVDevEnvironmentValues::instance();
        env.serviceAPIUrl = backend.baseUrl();
        env.serviceAPIKey = QStringLiteral("anon-key");
        env.serviceFunctionsSecret = QStringLiteral("fn-secret");
        env.serverName = QStringLiteral("  Venue-1 ");
    }
    // Runs before every test row, so requestCount and lastRequest see only that row's call.
    void init() { backend.clearRequests(); }

    // Bodies are compared byte for byte, so key order, indentation and newlines are all part of
    // what is checked. Versions puts device_hash first while games puts language first. GET rows
    // send no body and carry their parameters only in the raw query.
    void wireForm_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("versions") << Call::Versions << "POST" << "/functions/v1/get_versions_v5" << ""
                                  << QByteArray("{\n  \"device_hash\": \"hash\",\n  \"game_zone_code\": \"Z1\",\n"
                                                "  \"is_game_zone_overloaded\": true,\n  \"language\": \"ru\",\n"
                                                "  \"pin_code\": \"0042\"\n}");
        QTest::newRow("games") << Call::Games << "POST" << "/functions/v1/get_games_v3" << ""
                               << QByteArray("{\n  \"language\": \"en\",\n  \"game_zone_code\": \"Z1\",\n"
                                             "  \"device_hash\": \"hash\",\n  \"pin_code\": \"\"\n}");
        QTest::newRow("devices") << Call::Devices << "POST" << "/functions/v1/get_launcher_device_v1" << ""
                                 << QByteArray("{\n  \"device_hash\": \"abc\"\n}");
        QTest::newRow("update version") << Call::UpdateVersion << "PUT" << "/functions/v1/update_launcher_version_v1" << ""
                                        << QByteArray("{\n  \"device_hash\": \"hash\",\n  \"app_version\": \"1.2.3\"\n}");
        QTest::newRow("register") << Call::Register << "POST" << "/functions/v1/register_launcher_device_by_code_v1" << ""
                                  << QByteArray("{\n  \"code\": \"123456\",\n  \"device_identificator\": \"U:B:D\"\n}");
        QTest::newRow("register without id") << Call::RegisterNoId << "POST" << "/functions/v1/register_launcher_device_by_code_v1" << ""
                                             << QByteArray("{\n  \"code\": \"123456\",\n  \"device_identificator\": null\n}");
        QTest::newRow("pin check") << Call::PinCheck << "GET" << "/functions/v1/check_pin_code_v1" << "pin=0042" << QByteArray();
        // The query is compared as one raw string, so the order of the parameters and the eq./desc
        // operator syntax must match exactly.
        QTest::newRow("news") << Call::News << "GET" << "/rest/v1/news"
                              << "select=id,created_at,title,content,image_url&language=eq.en&limit=100&offset=0"
                                 "&is_visible=eq.true&order=created_at.desc"
                              << QByteArray();
    }
    void wireForm()
    {
        QFETCH(Call, call);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QByteArray, body);
        // Every path answers an empty JSON object, so each call should see status 200.
        backend.setReply(path, FakeReply::json(QJsonObject{}));
        const ApiCallResponse response = run(call);
        QCOMPARE(response.statusCode, 200);
        // Exactly one request proves the call neither retries nor issues a side call.
        QCOMPARE(backend.requestCount(), 1);
        const auto request = backend.lastRequest();
        QCOMPARE(request.method, method);
        QCOMPARE(request.path, path);
        QCOMPARE(request.rawQuery, query);
        QCOMPARE(request.body, body);
        // Content-Type is only checked when a body is sent. Parsing the expected literal also
        // guards the table itself against a row that is not valid JSON.
        if (!body.isEmpty()) {
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
            QJsonParseError error;
            QJsonDocument::fromJson(body, &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
        }
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer anon-key"));
        // The REST call authenticates with apiKey and the anon key and sends no ServerName. Every
        // function call sends Api-Key with the functions secret, plus a ServerName built from the
        // trimmed server name and the local host name.
        if (call == Call::News) {
            QCOMPARE(request.header("apiKey"), QByteArray("anon-key"));
            QVERIFY(!request.hasHeader("ServerName"));
        } else {
            QCOMPARE(request.header("Api-Key"), QByteArray("fn-secret"));
            QCOMPARE(request.header("ServerName"),
                     api_calls::resolveServerName(QStringLiteral("Venue-1"), QHostInfo::localHostName()).toUtf8());
        }
    }

    // The zone holds a quote, a backslash, a newline, a tab, a carriage return, control character
    // U+0001 and a non-ASCII letter. The sent body must still parse and give back the exact
    // string, and false must go out as a JSON boolean. Empty hash and pin are fine here.
    void everyTextIsEscaped()
    {
        backend.setReply(QStringLiteral("/functions/v1/get_versions_v5"), FakeReply::json(QJsonObject{}));
        const QString zone = QStringLiteral("a\"b\\c\nd\te\rf") + QChar(0x01) + QStringLiteral("ж");
        std::optional<ApiCallResponse> result;
        ServiceAPIFunctionsGroup::getVersionsCall.call(QString(), zone, false, QStringLiteral("en"), QString(), this,
                                                       [&](const ApiCallResponse &r) { result = r; });
        QTRY_VERIFY(result.has_value());
        QJsonParseError error;
        const QJsonObject sent = QJsonDocument::fromJson(backend.lastRequest().body, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(sent.value(QStringLiteral("game_zone_code")).toString(), zone);
        QCOMPARE(sent.value(QStringLiteral("is_game_zone_overloaded")), QJsonValue(false));
    }

    // The rows set the rules. With both parts present the header is "server/host". A host equal to
    // localhost in any letter case is dropped. Both parts are trimmed. With neither part left, the
    // header is "unknown".
    void serverName_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("header");
        QTest::newRow("both") << "Venue-1" << "PC-7" << "Venue-1/PC-7";
        QTest::newRow("localhost host") << "Venue-1" << "LocalHost" << "Venue-1";
        QTest::newRow("no server") << " " << " PC-7 " << "PC-7";
        QTest::newRow("neither") << "" << "localhost" << "unknown";
    }
    void serverName()
    {
        QFETCH(QString, server);
        QFETCH(QString, host);
        QFETCH(QString, header);
        QCOMPARE(api_calls::resolveServerName(server, host), header);
    }

    void readers()
    {
        // A null is no item; an item that does not decode is counted.
        const auto versions = GetVersionsCall::versions(parse(R"({"releases":[null,5,{"version":"1.0","system_name":"v1"}]})"));
        // The versions reader returns an optional list with records and a dropped count. Here null
        // is skipped without counting, 5 counts as dropped, and the object decodes, giving records
        // 1 and dropped 1.
        QVERIFY(versions);
        QCOMPARE(versions->records.size(), 1);
        QCOMPARE(versions->records.first().systemName(), QStringLiteral("v1"));
        QCOMPARE(versions->dropped, 1);
        // A body without the "releases" key gives no list at all, not an empty one.
        QVERIFY(!GetVersionsCall::versions(parse(R"({"versions":[]})")));
        // A single object under "releases" is accepted as a one-item list with nothing dropped.
        const auto single = GetVersionsCall::versions(parse(R"({"releases":{"version":"2"}})"));
        QCOMPARE(single->records.size(), 1);
        QVERIFY(single->isComplete());

        QVERIFY(!GetGamesCall::games(parse(R"({"error":"x"})")));
        QCOMPARE(GetGamesCall::games(parse(R"({"games":[{"id":3,"title":"T"}]})"))->records.first().id(), 3);

        // The error reader returns text only when "error" is a string. A number, or a value that
        // is not an object, gives nullopt.
        QCOMPARE(GetVersionsCall::error(parse(R"({"error":"No zone"})")), std::optional<QString>(QStringLiteral("No zone")));
        QVERIFY(!GetVersionsCall::error(parse(R"({"error":5})")));
        QVERIFY(!GetVersionsCall::error(QJsonValue(QString())));

        // The devices reader needs a top-level array. An object holding a "devices" array gives no
        // list, and the string "x" in an array counts as dropped.
        QVERIFY(!GetDevicesCall::devices(parse(R"({"devices":[]})")));
        const auto devices = GetDevicesCall::devices(parse(R"([{"game_zone_code":"Z","server_type":1},"x"])"));
        QCOMPARE(devices->records.size(), 1);
        QCOMPARE(devices->records.first().serverType(), 1);
        QCOMPARE(devices->dropped, 1);

        QCOMPARE(CheckPinCodeCall::gameServer(parse(R"({"type":"local","game_zone_code":"Z"})"))->type(), QStringLiteral("local"));
        // The pin check reader needs an object; an array gives nothing.
        QVERIFY(!CheckPinCodeCall::gameServer(parse(R"([1])")));
        QCOMPARE(GetNewsCall::news(parse(R"([{"id":1,"title":"N"}])"))->records.first().title(), QStringLiteral("N"));
    }

    // Every list reader counts the items it could not decode the same way.
    void listReadersCountDroppedItems_data()
    {
        // which picks the reader: 0 versions, 1 games, 2 devices, anything else news. The rows
        // show that a field of the wrong JSON type, such as a numeric version, a text id or a text
        // port, drops the whole item.
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("dropped");
        QTest::newRow("version sent as a number") << 0 << QByteArray(R"({"releases":[{"version":"2.2.0","system_name":"a"},{"version":230,"system_name":"vr_arena_2_3_0"}]})") << 1 << 1;
        QTest::newRow("every release broken") << 0 << QByteArray(R"({"releases":[{"version":230}]})") << 0 << 1;
        QTest::newRow("nulls are no releases") << 0 << QByteArray(R"({"releases":[null,{"version":"1"}]})") << 1 << 0;
        QTest::newRow("game id as text") << 1 << QByteArray(R"({"games":[{"id":1},{"id":"two"}]})") << 1 << 1;
        QTest::newRow("zone port as text") << 2 << QByteArray(R"([{"game_zone_code":"Z"},{"game_zone_code":"Y","server_port":"7777"}])") << 1 << 1;
        QTest::newRow("news item a text") << 3 << QByteArray(R"([{"id":1},"news"])") << 1 << 1;
    }
    void listReadersCountDroppedItems()
    {
        QFETCH(int, which);
        QFETCH(QByteArray, body);
        QFETCH(int, records);
        QFETCH(int, dropped);
        const QJsonValue value = parse(body.constData());
        std::pair<qsizetype, int> got;
        // This is a generic lambda because each reader returns a different list type. A failing
        // QVERIFY inside it only leaves the lambda; the failure is still recorded and got keeps
        // its default.
        auto take = [&got](const auto &list) {
            QVERIFY(list);
            got = {list->records.size(), list->dropped};
            // For every reader, isComplete must agree with a dropped count of zero.
            QCOMPARE(list->isComplete(), list->dropped == 0);
        };
        switch (which) {
        case 0: take(GetVersionsCall::versions(value)); break;
        case 1: take(GetGamesCall::games(value)); break;
        case 2: take(GetDevicesCall::devices(value)); break;
        default: take(GetNewsCall::news(value)); break;
        }
        // The extra parentheses stop the comma inside the pair from splitting the macro arguments.
        QCOMPARE(got, (std::pair<qsizetype, int>(records, dropped)));
    }

    // Knowledge items carry whole pages: their calls take answers past the
    // data calls' limit, the link call does not.
    void knowledgeAnswersMayBeLarger_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("answered");
        QTest::newRow("list") << 0 << "/functions/v1/get_knowledges_v1" << true;
        QTest::newRow("document content") << 1 << "/functions/v1/get_notion_content_v1" << true;
        QTest::newRow("one page") << 2 << "/functions/v1/get_knowledge_page_v1" << true;
        QTest::newRow("private link") << 3 << "/functions/v1/generate_private_file_link_v1" << false;
    }
    void knowledgeAnswersMayBeLarger()
    {
        using namespace knowledge_base_oijrvm;
        QFETCH(int, which);
        QFETCH(QString, path);
        QFETCH(bool, answered);
        // Knowledge calls take their base URL from QVLibraryValues, not from the environment's
        // serviceAPIUrl, so it has to be pointed at the fake backend separately.
        QVLibraryValues::instance().backendUrl = backend.baseUrl();
        // The answer is one MiB past the default body limit. The prefix {"content_light":" is 18
        // bytes and the closing "} is 2, so the 20 subtracted here make the body exactly size
        // bytes long.
        const qint64 size = ApiManager::defaultBodyLimit + 1024 * 1024;
        backend.setReply(path, FakeReply::text("{\"content_light\":\"" + QByteArray(size - 20, 'x') + "\"}", 200,
                                               "application/json"));
        std::optional<ApiCallResponse> result;
        QObject context;
        auto done = [&](const ApiCallResponse &r) { result = r; };
        switch (which) {
        // The arguments are arbitrary; only the path and how the large answer is handled are
        // checked.
        case 0: ServiceAPIGroup::getKnowledgesCall.call("en", 1, {}, 0, {}, &context, done); break;
        case 1: ServiceAPIGroup::getNotionContentCall.call("p", "link", 2, 3, &context, done); break;
        case 2: ServiceAPIGroup::getKnowledgePageCall.call("1", "2", &context, done); break;
        default: ServiceAPIGroup::generatePrivatelLinkCall.call("internal", &context, done); break;
        }
        // A longer wait than run's, because the oversized transfer takes time.
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
        QCOMPARE(backend.requestsTo(path).size(), 1);
        // The link call refuses the oversized answer: status -1 and no JSON body, just like a
        // transport failure.
        QCOMPARE(result->statusCode, answered ? 200 : -1);
        QCOMPARE(result->jsonBody.has_value(), answered);
    }

    void failuresReachTheCaller()
    {
        const QString path = QStringLiteral("/functions/v1/get_versions_v5");
        // An error status passes through unchanged, and the error reader still finds the message
        // in body().
        backend.setReply(path, FakeReply::error(403, QStringLiteral("Wrong PIN")));
        ApiCallResponse response = run(Call::Versions);
        QCOMPARE(response.statusCode, 403);
        QCOMPARE(GetVersionsCall::error(response.body()), std::optional<QString>(QStringLiteral("Wrong PIN")));

        // A body that is not JSON keeps the 502 status but leaves jsonBody empty, so the error
        // reader has nothing to read.
        backend.setReply(path, FakeReply::text("<html>gateway</html>", 502));
        response = run(Call::Versions);
        QCOMPARE(response.statusCode, 502);
        QVERIFY(!response.jsonBody);
        QVERIFY(!GetVersionsCall::error(response.body()));

        backend.setReply(path, FakeReply::hang());
        // A hanging reply ends after the 200 ms transfer timeout with status -1. The default is
        // restored before the QCOMPARE, because a failing QCOMPARE returns early and would
        // otherwise leave the short timeout in place for later tests.
        ApiManager::instance().setTransferTimeout(200);
        response = run(Call::Versions);
        ApiManager::instance().setTransferTimeout(ApiManager::defaultTransferTimeoutMs);
        QCOMPARE(response.statusCode, -1);

        auto &env = QVDevEnvironmentValues::instance();
        const QString url = env.serviceAPIUrl;
        // A refused connection to loopback port 1 and an empty URL both give -1. Restoring the URL
        // lets the tests that follow reach the fake backend again.
        env.serviceAPIUrl = QStringLiteral("http://127.0.0.1:1");
        QCOMPARE(run(Call::Devices).statusCode, -1);
        env.serviceAPIUrl.clear();
        QCOMPARE(run(Call::Devices).statusCode, -1);
        env.serviceAPIUrl = url;
    }
};

// QTEST_GUILESS_MAIN: these tests create no widgets.
QTEST_GUILESS_MAIN(TestBackendCalls)
#include "test_backend_calls.moc"
