// The HTTP layer against a real server on 127.0.0.1: URL completion, query and
// body encoding, answers with and without JSON, and every way of getting no
// answer (refused, time-out, cross-origin redirect, bad URL).
#include "qv_commons/api_manager.h"
#include "tests/support/compressed_body.h"
#include "tests/support/console_capture.h"
#include "tests/support/fake_backend.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

// Registers ApiCallType and ApiCallKind as metatypes so transferOfAGoneContext_data can use them
// as typed columns and QFETCH them directly; the other tables store these enums as int and cast
// back.
Q_DECLARE_METATYPE(ApiCallType)
Q_DECLARE_METATYPE(ApiCallKind)

using testsupport::FakeBackend;
using testsupport::FakeReply;

namespace {
// Runs one request through the ApiManager singleton and spins the event loop until its callback
// fills result. The wait lasts at most 10 s. If nothing came, it returns status -2, which is kept
// apart from the -1 the manager itself reports for calls with no answer, so a hang is never
// mistaken for a handled failure.
ApiCallResponse call(const QString &url, ApiCallType type, const ApiMap &headers = {},
                     const ApiMap &params = {}, const std::optional<QString> &body = std::nullopt,
                     std::optional<BodyType> bodyType = std::nullopt)
{
    // Held as an optional so that any answer, a -1 included, marks the call as done.
    std::optional<ApiCallResponse> result;
    // The stack object is the call's context. If the wait gives up, the context is destroyed on
    // return, and droppedWhenContextIsGone shows that a later answer to it is dropped rather than
    // delivered.
    QObject context;
    // The positional fields are url, a call name (the name that error texts quote, as in "The
    // answer to Get Big…"), method, headers, params, body and body type.
    ApiManager::instance().makeApiCall({url, QStringLiteral("test"), type, headers, params, body, bodyType}, &context,
                                       [&](const ApiCallResponse &r) { result = r; });
    // qWaitFor keeps processing events while it waits; the reply and its callback are only
    // delivered through the event loop.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
        return ApiCallResponse{std::nullopt, -2, std::nullopt};  // never answered
    return *result;
}

// Answers every request with a whole head, then its body one byte every
// 500 ms: never long silent, never done.
class TrickleServer : public QTcpServer
{
public:
    // Sends each connection a complete HTTP head, then one byte every 500 ms against a
    // Content-Length of 100000. That takes 100000 × 0.5 s = 50000 s, so within any test the body
    // is never finished, yet the line is never silent for more than half a second.
    TrickleServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, because one newConnection signal can cover several
            // sockets.
            while (QTcpSocket *socket = nextPendingConnection()) {
                sockets.append(socket);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // peek leaves the bytes unread. Once the request line has ended, splitting
                    // "GET /row HTTP/1.1" on spaces gives the path at index 1. A later readyRead
                    // stores the same path and socket again, which is harmless.
                    const QByteArray head = socket->peek(socket->bytesAvailable());
                    if (head.contains("\r\n"))
                        paths.insert(head.split(' ').value(1), socket);
                });
                // The head goes out at once, before the request has even been read, so only a body
                // deadline or the caller's teardown can end the transfer.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n");
                // The timer is parented to the socket, so its writes stop when the socket is
                // deleted.
                auto *tick = new QTimer(socket);
                connect(tick, &QTimer::timeout, socket, [socket] { socket->write(" "); });
                tick->start(500);
            }
        });
    }
    // Held through QPointer so that entries become null when Qt deletes the socket; the tests
    // count a null entry as closed.
    QList<QPointer<QTcpSocket>> sockets;
    // Each request's connection by its path: Qt picks the connection.
    QHash<QByteArray, QPointer<QTcpSocket>> paths;
};
}

// All slots share one FakeBackend that is started once. init clears its record before each test,
// so requestCount and lastRequest see only that test's traffic. Slots that change the singleton's
// time limits set the defaults back themselves.
class TestApiManager : public QObject
{
    Q_OBJECT
    FakeBackend backend;

private Q_SLOTS:
    void initTestCase()
    {
        // /ok answers {"a":1} to any method, and most tests reuse it.
        QVERIFY(backend.start());
        backend.setReply(QStringLiteral("/ok"), FakeReply::json(QJsonObject{{QStringLiteral("a"), 1}}));
    }
    void init() { backend.clearRequests(); }

    void methodsAndQuery_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("rawQuery");
        // GET and DELETE put params into the URL, with a blank encoded as %20, after any query the
        // URL already has. POST, PUT and PATCH leave the URL without a query.
        QTest::newRow("get with blank") << int(ApiCallType::GET) << "/ok" << "GET" << "name=a%20b";
        QTest::newRow("get onto query") << int(ApiCallType::GET) << "/ok?x=1" << "GET" << "x=1&name=a%20b";
        QTest::newRow("delete") << int(ApiCallType::DELETE) << "/ok" << "DELETE" << "name=a%20b";
        QTest::newRow("post keeps url") << int(ApiCallType::POST) << "/ok" << "POST" << "";
        QTest::newRow("put") << int(ApiCallType::PUT) << "/ok" << "PUT" << "";
        QTest::newRow("patch") << int(ApiCallType::PATCH) << "/ok" << "PATCH" << "";
    }
    void methodsAndQuery()
    {
        QFETCH(int, type);
        QFETCH(QString, path);
        QFETCH(QString, method);
        QFETCH(QString, rawQuery);
        // The method is stored as an int in the table and cast back to ApiCallType here.
        const auto response = call(backend.baseUrl() + path, ApiCallType(type), {},
                                   {{QStringLiteral("name"), QStringLiteral("a b")}});
        QCOMPARE(response.statusCode, 200);
        QVERIFY(response.succeeded());
        QCOMPARE(response.jsonBody->toObject().value(QStringLiteral("a")).toInt(), 1);
        QCOMPARE(backend.requestCount(), 1);
        QCOMPARE(backend.lastRequest().method, method);
        QCOMPARE(backend.lastRequest().path, QStringLiteral("/ok"));
        QCOMPARE(backend.lastRequest().rawQuery, rawQuery);
    }

    void queryEncodingIsUriComponent()
    {
        // "0012" checks that leading zeros survive as text. In the second pair, & = ? in the key
        // become %26 %3D %3F, ä becomes its UTF-8 bytes %C3%A4, the characters ! ~ * ' ( ) stay as
        // they are, and / and + are escaped as %2F and %2B.
        call(backend.baseUrl() + QStringLiteral("/ok"), ApiCallType::GET, {},
             {{QStringLiteral("pin"), QStringLiteral("0012")},
              {QStringLiteral("k&=?"), QStringLiteral("ä!~*'()/+")}});
        QCOMPARE(backend.lastRequest().rawQuery, QStringLiteral("pin=0012&k%26%3D%3F=%C3%A4!~*'()%2F%2B"));
        QCOMPARE(backend.lastRequest().query.queryItemValue(QStringLiteral("pin")), QStringLiteral("0012"));
    }

    void bodies_data()
    {
        // A QVariant column, so that "no body type" can be written as an invalid variant.
        QTest::addColumn<QVariant>("bodyType");  // int, or invalid for none
        QTest::addColumn<QString>("headerType"); // caller's content-type, or empty
        QTest::addColumn<QByteArray>("sentBody");
        QTest::addColumn<QByteArray>("sentType");
        const QVariant none;
        // JSON and TEXT add a utf-8 charset of their own. A content-type from the caller replaces
        // that default rather than joining it. Without a body type, the body string is not sent at
        // all.
        QTest::newRow("json") << QVariant(int(BodyType::JSON)) << "" << QByteArray("{\"x\":1}")
                              << QByteArray("application/json; charset=utf-8");
        QTest::newRow("caller type wins") << QVariant(int(BodyType::JSON)) << "text/plain" << QByteArray("{\"x\":1}")
                                          << QByteArray("text/plain");
        QTest::newRow("text") << QVariant(int(BodyType::TEXT)) << "" << QByteArray("{\"x\":1}")
                              << QByteArray("text/plain; charset=utf-8");
        QTest::newRow("no body type sends no body") << none << "" << QByteArray() << QByteArray();
    }
    void bodies()
    {
        QFETCH(QVariant, bodyType);
        QFETCH(QString, headerType);
        QFETCH(QByteArray, sentBody);
        QFETCH(QByteArray, sentType);
        ApiMap headers;
        // The header name is lower-case on purpose, so the caller's type has to win even when the
        // case of the name differs.
        if (!headerType.isEmpty())
            headers.append({QStringLiteral("content-type"), headerType});
        const std::optional<BodyType> type = bodyType.isValid() ? std::optional(BodyType(bodyType.toInt())) : std::nullopt;
        const auto response = call(backend.baseUrl() + QStringLiteral("/ok"), ApiCallType::POST, headers, {},
                                   QStringLiteral("{\"x\":1}"), type);
        QCOMPARE(response.statusCode, 200);
        const auto request = backend.lastRequest();
        QCOMPARE(request.body, sentBody);
        QCOMPARE(request.header("Content-Type"), sentType);
        // Counts content-type headers case-insensitively, so a default added beside the caller's
        // header under another case would also be caught. The expected count is one when a type is
        // expected and none otherwise.
        int contentTypeHeaders = 0;
        for (const auto &pair : request.headers)
            contentTypeHeaders += pair.first.compare("content-type", Qt::CaseInsensitive) == 0;
        QCOMPARE(contentTypeHeaders, sentType.isEmpty() ? 0 : 1);
    }

    void paramsBecomeBody()
    {
        // With no body given, the params become the body in the order they were listed (b before
        // a). JSON keeps 2 as a number, while form encoding writes a blank as +, as in b=2&a=x+y.
        const ApiMap params{{QStringLiteral("b"), 2}, {QStringLiteral("a"), QStringLiteral("x y")}};
        call(backend.baseUrl() + QStringLiteral("/ok"), ApiCallType::POST, {}, params, std::nullopt, BodyType::JSON);
        QCOMPARE(backend.lastRequest().body, QByteArray("{\"b\":2,\"a\":\"x y\"}"));
        call(backend.baseUrl() + QStringLiteral("/ok"), ApiCallType::PUT, {}, params, std::nullopt,
             BodyType::X_WWW_FORM_URL_ENCODED);
        QCOMPARE(backend.lastRequest().body, QByteArray("b=2&a=x+y"));
        QVERIFY(backend.lastRequest().header("Content-Type").startsWith("application/x-www-form-urlencoded"));
        // A QVariant holding an ApiUploadedFile becomes a file part. The body must carry the plain
        // field, the file name and an image/png type.
        call(backend.baseUrl() + QStringLiteral("/ok"), ApiCallType::POST, {},
             {{QStringLiteral("field"), QStringLiteral("v")},
              {QStringLiteral("file"), QVariant::fromValue(ApiUploadedFile{QStringLiteral("a.png"), "PNG"})}},
             std::nullopt, BodyType::MULTIPART);
        const auto request = backend.lastRequest();
        QVERIFY(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
        QVERIFY(request.body.contains("name=\"field\""));
        QVERIFY(request.body.contains("filename=\"a.png\""));
        QVERIFY(request.body.contains("image/png"));
    }

    void headersAsText()
    {
        // Header values that are not strings go out as their text, so 3 is sent as "3" and true as
        // "true".
        call(backend.baseUrl() + QStringLiteral("/ok"), ApiCallType::GET,
             {{QStringLiteral("Api-Key"), QStringLiteral("secret")}, {QStringLiteral("Count"), 3},
              {QStringLiteral("Flag"), true}});
        QCOMPARE(backend.lastRequest().header("Api-Key"), QByteArray("secret"));
        QCOMPARE(backend.lastRequest().header("Count"), QByteArray("3"));
        QCOMPARE(backend.lastRequest().header("Flag"), QByteArray("true"));
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("hasJson");
        QTest::addColumn<bool>("succeeded");
        // Whether a call succeeds follows the status alone: 200, 204 and 299 succeed, while 400,
        // 404 and 500 fail, whatever the body holds. A lone string or number counts as JSON, but
        // "1,2", an object followed by more, and broken UTF-8 give no JSON. A declared ISO-8859-1
        // charset or a leading byte order mark is honoured.
        QTest::newRow("404 with error") << 404 << QByteArray("{\"error\":\"No zone\"}") << QByteArray("application/json") << true << false;
        QTest::newRow("html") << 200 << QByteArray("<html>hi</html>") << QByteArray("text/html") << false << true;
        QTest::newRow("empty") << 204 << QByteArray() << QByteArray() << false << true;
        QTest::newRow("scalar text") << 200 << QByteArray("\"ok\"") << QByteArray("application/json") << true << true;
        QTest::newRow("number") << 299 << QByteArray("5") << QByteArray("application/json") << true << true;
        QTest::newRow("two values") << 200 << QByteArray("1,2") << QByteArray("application/json") << false << true;
        QTest::newRow("400") << 400 << QByteArray("{\"error\":\"Bad\"}") << QByteArray("application/json") << true << false;
        QTest::newRow("500") << 500 << QByteArray("oops") << QByteArray("text/plain") << false << false;
        QTest::newRow("latin1 declared") << 200 << QByteArray("\"\xe4\"") << QByteArray("application/json; charset=ISO-8859-1") << true << true;
        QTest::newRow("utf-8 declared") << 200 << QByteArray(" {\"a\":\"\xc3\xa4\"}\n") << QByteArray("application/json; charset=UTF-8") << true << true;
        QTest::newRow("byte order mark") << 200 << QByteArray("\xef\xbb\xbf[1]") << QByteArray("application/json") << true << true;
        QTest::newRow("broken utf-8 in an object") << 200 << QByteArray("{\"a\":\"\xff\"}") << QByteArray("application/json") << false << true;
        QTest::newRow("object and more") << 200 << QByteArray("{\"a\":1},2") << QByteArray("application/json") << false << true;
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, hasJson);
        QFETCH(bool, succeeded);
        backend.setReply(QStringLiteral("/answer"), FakeReply::text(body, status, contentType));
        const auto response = call(backend.baseUrl() + QStringLiteral("/answer"), ApiCallType::GET);
        QCOMPARE(response.statusCode, status);
        QCOMPARE(response.jsonBody.has_value(), hasJson);
        QCOMPARE(response.succeeded(), succeeded);
        QVERIFY(response.response.has_value());
        // The Latin-1 byte on its own is not valid UTF-8, so this row checks the decoded JSON
        // value instead of comparing against the body read as UTF-8.
        if (contentType.contains("8859"))
            QCOMPARE(response.jsonBody->toString(), QStringLiteral("ä"));
        else
            QCOMPARE(response.bodyText(), QString::fromUtf8(body));
        if (status == 404)
            QCOMPARE(response.jsonBody->toObject().value(QStringLiteral("error")).toString(), QStringLiteral("No zone"));
    }

    // The body is bounded while it arrives, whatever its framing: an answer
    // that never ends fails at the limit instead of at the call's deadline.
    void bodyOverTheLimitEndsTheCall_data()
    {
        // A body of exactly size bytes is sent under the given framing; answered says whether the
        // call may get through under that call's own limit.
        QTest::addColumn<int>("framing");
        QTest::addColumn<bool>("endless");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("answered");
        // Every failing row uses the default limit, which the expected error names as 4 MiB.
        const qint64 limit = ApiManager::defaultBodyLimit;
        const int sized = int(FakeReply::Framing::Sized);
        const int chunked = int(FakeReply::Framing::Chunked);
        const int untilClose = int(FakeReply::Framing::UntilClose);
        // For each framing, a body exactly at the limit gets through and one byte more fails.
        // Endless rows keep sending 100000 bytes past the limit, and the last row shows that a
        // call's own larger limit lets limit + 1 bytes pass.
        QTest::newRow("sized, at the limit") << sized << false << limit << limit << true;
        QTest::newRow("sized, one byte over") << sized << false << limit + 1 << limit << false;
        QTest::newRow("chunked, at the limit") << chunked << false << limit << limit << true;
        QTest::newRow("chunked, over") << chunked << false << limit + 1 << limit << false;
        QTest::newRow("chunked, never ends") << chunked << true << limit + 100000 << limit << false;
        QTest::newRow("no length, over") << untilClose << false << limit + 1 << limit << false;
        QTest::newRow("no length, never ends") << untilClose << true << limit + 100000 << limit << false;
        QTest::newRow("a call's own larger limit") << chunked << false << limit + 1 << 2 * limit << true;
    }
    void bodyOverTheLimitEndsTheCall()
    {
        QFETCH(int, framing);
        QFETCH(bool, endless);
        QFETCH(qint64, size);
        QFETCH(qint64, limit);
        QFETCH(bool, answered);
        // {"a":"xxx..."} of exactly size bytes.
        FakeReply reply = FakeReply::text("{\"a\":\"" + QByteArray(size - 8, 'x') + "\"}", 200, "application/json");
        reply.framing = FakeReply::Framing(framing);
        reply.endless = endless;
        backend.setReply(QStringLiteral("/big"), reply);
        // Neither time limit can end the call before the test gives up waiting.
        auto &manager = ApiManager::instance();
        manager.setTransferTimeout(60000);
        manager.setCallDeadline(60000);
        std::optional<ApiCallResponse> result;
        QObject context;
        // The eighth positional field is this call's body limit.
        manager.makeApiCall({backend.baseUrl() + QStringLiteral("/big"), QStringLiteral("Get Big"), ApiCallType::POST,
                             {}, {}, QStringLiteral("{}"), BodyType::JSON, limit},
                            &context, [&](const ApiCallResponse &r) { result = r; });
        const bool ended = QTest::qWaitFor([&] { return result.has_value(); }, 20000);
        // The defaults are restored before any check, because a failing QVERIFY returns at once
        // and would leave 60 s limits in the singleton for later tests.
        manager.setTransferTimeout(ApiManager::defaultTransferTimeoutMs);
        manager.setCallDeadline(ApiManager::defaultCallDeadlineMs);
        QVERIFY2(ended, "the call waited for the end of a body past its limit");
        if (answered) {
            QCOMPARE(result->statusCode, 200);
            QCOMPARE(result->jsonBody->toObject().value(QStringLiteral("a")).toString().size(), size - 8);
            QVERIFY(result->error.isEmpty());
            return;
        }
        // Over the limit, the call reports -1 and keeps neither the raw answer nor any JSON, and
        // the error quotes the call's name.
        QCOMPARE(result->statusCode, -1);
        QVERIFY(!result->response && !result->jsonBody);
        QCOMPARE(result->error, QStringLiteral("The answer to Get Big is larger than 4 MiB"));
    }

    void noAnswer_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("upper-case scheme gets https") << "HTTP://127.0.0.1:1/x";
        QTest::newRow("empty backend url") << "/functions/v1/get_versions_v5";
        QTest::newRow("not a url") << "http://[::1/x";
    }
    void noAnswer()
    {
        QFETCH(QString, url);
        const auto response = call(url, ApiCallType::GET);
        QCOMPARE(response.statusCode, -1);
        QVERIFY(!response.jsonBody);
        QVERIFY(!response.response);
        // With no body at all, bodyText gives the text "null".
        QCOMPARE(response.bodyText(), QStringLiteral("null"));
    }

    void refusedConnection()
    {
        // Binding to port zero takes a free port. Closing it again leaves that port almost surely
        // unused, so the connection is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        const auto response = call(QStringLiteral("http://127.0.0.1:%1/x").arg(port), ApiCallType::POST, {}, {},
                                   QStringLiteral("{}"), BodyType::JSON);
        QCOMPARE(response.statusCode, -1);
    }

    void schemeLessUrlGetsHttps()
    {
        // An https request to a plain-HTTP server fails the handshake: -1, and
        // the server saw no readable request.
        const auto response = call(QStringLiteral("127.0.0.1:%1/ok").arg(backend.port()), ApiCallType::GET);
        QCOMPARE(response.statusCode, -1);
        // The count must stay at zero: the TLS handshake bytes never formed a request to /ok.
        QCOMPARE(backend.requestsTo(QStringLiteral("/ok")).size(), 0);
    }

    void timeOutEndsWithMinusOne()
    {
        backend.setReply(QStringLiteral("/hang"), FakeReply::hang());
        // Set to 300 ms, and the error message reports this as 0.3 s. The hanging reply never
        // sends its head.
        ApiManager::instance().setTransferTimeout(300);
        const auto response = call(backend.baseUrl() + QStringLiteral("/hang"), ApiCallType::GET);
        ApiManager::instance().setTransferTimeout(ApiManager::defaultTransferTimeoutMs);
        QCOMPARE(response.statusCode, -1);
        QCOMPARE(response.error, QStringLiteral("timed out: the answer's head did not arrive whole within 0.3 s"));
        // Exactly one request reached the server, so a timed-out call is not sent again.
        QCOMPARE(backend.requestsTo(QStringLiteral("/hang")).size(), 1);
    }

    // A compressed answer is whole only where its stream ends: one cut short
    // (its Content-Length matching what was sent) fails the call.
    void cutCompressedAnswerFails()
    {
        // Builds a JSON array of 2000 numbers whose compressed stream is long enough that half of
        // it ends in the middle of the stream.
        QByteArray list = "[";
        for (int i = 0; i < 2000; ++i)
            list += (i ? "," : "") + QByteArray::number(i * 7919 % 100003);
        list += "]";
        const QByteArray deflated = testsupport::deflated(list, testsupport::Wrapper::Zlib);
        FakeReply whole = FakeReply::text(deflated, 200, "application/json");
        whole.headers = {{"Content-Encoding", "deflate"}};
        FakeReply cut = whole;
        // The cut reply keeps the first half of the compressed bytes. At the HTTP level the
        // message is complete, so only the decoder can tell that the stream stopped.
        cut.body = deflated.left(deflated.size() / 2);
        backend.setReply(QStringLiteral("/whole"), whole);
        backend.setReply(QStringLiteral("/cut"), cut);

        const auto good = call(backend.baseUrl() + QStringLiteral("/whole"), ApiCallType::GET);
        QCOMPARE(good.statusCode, 200);
        QVERIFY(good.jsonBody.has_value());
        QCOMPARE(good.jsonBody->toArray().size(), 2000);
        // The manager asks for gzip and deflate on its own; the test sets no Accept-Encoding
        // header.
        QCOMPARE(backend.lastRequest().header("Accept-Encoding"), QByteArray("gzip, deflate"));

        const auto response = call(backend.baseUrl() + QStringLiteral("/cut"), ApiCallType::GET);
        QCOMPARE(response.statusCode, -1);
        QCOMPARE(response.error, QStringLiteral("the answer could not be decoded: the deflate stream is cut short"));
    }

    // gzip members back to back are one answer; bytes after the last member
    // that are no member fail the call with their reason.
    void gzipMembersAreOneAnswer()
    {
        // The JSON is split in the middle of the array, so it only parses if the two members are
        // inflated one after the other as one stream.
        const QByteArray members = testsupport::gzipMember("{\"versions\":[1,2,") + testsupport::gzipMember("3]}");
        FakeReply whole = FakeReply::text(members, 200, "application/json");
        whole.headers = {{"Content-Encoding", "gzip"}};
        FakeReply trailing = whole;
        // A trailing CR LF after the last member is not a gzip member, and it has to fail the
        // call.
        trailing.body += "\r\n";
        backend.setReply(QStringLiteral("/members"), whole);
        backend.setReply(QStringLiteral("/members-trailing"), trailing);

        const auto good = call(backend.baseUrl() + QStringLiteral("/members"), ApiCallType::GET);
        QCOMPARE(good.error, QString());
        QCOMPARE(good.statusCode, 200);
        QVERIFY(good.jsonBody.has_value());
        QCOMPARE(good.jsonBody->toObject().value(QStringLiteral("versions")).toArray(), (QJsonArray{1, 2, 3}));

        const auto response = call(backend.baseUrl() + QStringLiteral("/members-trailing"), ApiCallType::GET);
        QCOMPARE(response.statusCode, -1);
        QCOMPARE(response.error, QStringLiteral("the answer could not be decoded: bytes follow the end of its gzip stream"));
    }

    void tricklingAnswerMeetsTheCallDeadline()
    {
        TrickleServer trickle;
        QVERIFY(trickle.listen(QHostAddress::LocalHost));
        auto &manager = ApiManager::instance();
        // The trickle is never silent for longer than 500 ms, so the 2 s transfer timeout cannot
        // fire; only the 1.5 s deadline for the whole call ends it, as the message shows.
        manager.setTransferTimeout(2000);
        manager.setCallDeadline(1500);
        const auto response = call(QStringLiteral("http://127.0.0.1:%1/x").arg(trickle.serverPort()), ApiCallType::GET);
        manager.setTransferTimeout(ApiManager::defaultTransferTimeoutMs);
        manager.setCallDeadline(ApiManager::defaultCallDeadlineMs);
        QCOMPARE(response.statusCode, -1);
        QCOMPARE(response.error, QStringLiteral("timed out: no whole answer within 1.5 s"));
        // A call ended by its deadline keeps no partial answer.
        QVERIFY(!response.response);
    }

    // A read whose caller has gone is answered to nobody: its transfer ends
    // then, whatever its method, not at the end of its body or its deadline.
    // A change is carried through.
    void transferOfAGoneContext_data()
    {
        QTest::addColumn<ApiCallType>("method");
        QTest::addColumn<ApiCallKind>("kind");
        QTest::addColumn<bool>("ends");
        QTest::newRow("GET read") << ApiCallType::GET << ApiCallKind::Read << true;
        QTest::newRow("POST read") << ApiCallType::POST << ApiCallKind::Read << true;
        QTest::newRow("POST change") << ApiCallType::POST << ApiCallKind::Change << false;
        QTest::newRow("PUT change") << ApiCallType::PUT << ApiCallKind::Change << false;
    }
    void transferOfAGoneContext()
    {
        QFETCH(ApiCallType, method);
        QFETCH(ApiCallKind, kind);
        QFETCH(bool, ends);
        TrickleServer trickle;
        QVERIFY(trickle.listen(QHostAddress::LocalHost));
        const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(trickle.serverPort());
        // Held in a unique_ptr, so reset() can delete the context while both transfers are still
        // running.
        auto context = std::make_unique<QObject>();
        bool answered = false;
        // Only url, name and method are set positionally; the body, body type and kind are then
        // set by name.
        ApiRequest call{url + QStringLiteral("row"), QStringLiteral("test"), method};
        call.body = QStringLiteral("{}");
        call.bodyType = BodyType::JSON;
        call.kind = kind;
        ApiManager::instance().makeApiCall(call, context.get(), [&](const ApiCallResponse &) { answered = true; });
        // A read of its own that goes with the same context: once it has
        // ended, so has the call of the row if it ends at all.
        ApiManager::instance().makeApiCall({url + QStringLiteral("marker"), QStringLiteral("marker"), ApiCallType::GET,
                                            {}, {}, {}, {}, kDefaultApiBodyLimit, true, ApiCallKind::Read},
                                           context.get(), [&](const ApiCallResponse &) { answered = true; });
        // Waits until both request lines have reached the server, so both transfers are open
        // before the context goes.
        QTRY_COMPARE(trickle.paths.size(), 2);
        const QPointer<QTcpSocket> socket = trickle.paths.value("/row");
        QVERIFY(socket);
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        context.reset();
        // A deleted socket, seen as a null QPointer, counts as closed just like an unconnected
        // one.
        const auto closed = [](const QPointer<QTcpSocket> &s) { return !s || s->state() == QAbstractSocket::UnconnectedState; };
        QTRY_VERIFY_WITH_TIMEOUT(closed(trickle.paths.value("/marker")), 5000);
        // Reads must close. A change is checked only once, right after the marker has closed, and
        // must still be connected at that moment.
        if (ends)
            QTRY_VERIFY_WITH_TIMEOUT(closed(socket), 5000);
        else
            QVERIFY(!closed(socket));
        // Neither callback ran, because both calls belonged to the deleted context.
        QVERIFY(!answered);
    }

    void lineBreakInAHeaderIsNeverSent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // A CR LF pair, a lone LF or a lone CR in a value, and a CR LF pair in a name, each
        // injecting an extra header line.
        QTest::newRow("CR LF in value") << "ServerName" << "Venue\r\nX-Injected: 1";
        QTest::newRow("LF in value") << "ServerName" << "Venue\nX-Injected: 1";
        QTest::newRow("CR in value") << "ServerName" << "Venue\rX-Injected: 1";
        QTest::newRow("CR LF in name") << "X-A\r\nX-Injected" << "1";
    }
    void lineBreakInAHeaderIsNeverSent()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        // Cleared before capturing, so the count of one below comes from this call alone.
        testsupport::capturedLines().clear();
        testsupport::startCapturingConsole();
        const auto response = call(backend.baseUrl() + QStringLiteral("/ok"), ApiCallType::POST,
                                   {{QStringLiteral("Api-Key"), QStringLiteral("secret")}, {name, value}}, {},
                                   QStringLiteral("{}"), BodyType::JSON);
        testsupport::stopCapturingConsole();
        // The whole request is refused before sending: status -1, nothing reaches the server, and
        // exactly one console line says a header holds a line break.
        QCOMPARE(response.statusCode, -1);
        QCOMPARE(backend.requestCount(), 0);
        QCOMPARE(testsupport::capturedLines().filter(QStringLiteral("holds a line break")).size(), 1);
        // A plain value still goes out.
        QCOMPARE(call(backend.baseUrl() + QStringLiteral("/ok"), ApiCallType::GET, {{QStringLiteral("ServerName"), QStringLiteral("Venue")}})
                     .statusCode, 200);
    }

    void redirectsStayOnOrigin()
    {
        FakeBackend other;
        QVERIFY(other.start());
        other.setReply(QStringLiteral("/target"), FakeReply::json(QJsonObject{}));
        // A relative redirect stays on the same origin and is followed with the caller's headers
        // kept. A redirect to another server's origin is not followed.
        backend.setReply(QStringLiteral("/same"), FakeReply::redirect(QStringLiteral("/ok")));
        backend.setReply(QStringLiteral("/away"), FakeReply::redirect(other.baseUrl() + QStringLiteral("/target")));

        const ApiMap keys{{QStringLiteral("Api-Key"), QStringLiteral("secret")}};
        auto response = call(backend.baseUrl() + QStringLiteral("/same"), ApiCallType::GET, keys);
        QCOMPARE(response.statusCode, 200);
        QCOMPARE(backend.lastRequest().path, QStringLiteral("/ok"));
        QCOMPARE(backend.lastRequest().header("Api-Key"), QByteArray("secret"));

        response = call(backend.baseUrl() + QStringLiteral("/away"), ApiCallType::GET, keys);
        QVERIFY(!response.succeeded());
        // The other server saw no request, so the key was never sent across origins.
        QCOMPARE(other.requestCount(), 0);
    }

    void droppedWhenContextIsGone()
    {
        backend.setReply(QStringLiteral("/slow"), FakeReply::hang());
        bool called = false;
        // Allocated with new so that it can be deleted while its call is still in flight.
        auto *context = new QObject;
        // 200 ms makes the hanging call time out quickly. The following call() hangs for the same
        // time, so it ends only after the first call has timed out.
        ApiManager::instance().setTransferTimeout(200);
        ApiManager::instance().makeApiCall({backend.baseUrl() + QStringLiteral("/slow"), QStringLiteral("t")}, context,
                                           [&](const ApiCallResponse &) { called = true; });
        // Waits until the server has the request, so the call is truly in flight when its context
        // is deleted.
        QTRY_COMPARE(backend.requestsTo(QStringLiteral("/slow")).size(), 1);
        delete context;
        // A second hanging call times out after the first one did; by then the
        // first answer has been dropped instead of reaching the freed context.
        const auto response = call(backend.baseUrl() + QStringLiteral("/slow"), ApiCallType::GET);
        // Restored before the checks, so a failure cannot leave the 200 ms limit set for later
        // tests.
        ApiManager::instance().setTransferTimeout(ApiManager::defaultTransferTimeoutMs);
        QCOMPARE(response.statusCode, -1);
        QVERIFY(!called);
    }
};

// Runs the slots under a QCoreApplication, which is enough for the event loop that the network
// layer and qWaitFor need.
QTEST_GUILESS_MAIN(TestApiManager)
#include "test_api_manager.moc"
