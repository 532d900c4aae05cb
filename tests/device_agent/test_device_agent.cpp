// The headset agents' server, spoken to by real WebSocket clients on
// 127.0.0.1: handshake answers, authentication, reports into slots, the
// launch command, refused input, and a load of 256 agents.
#include "tests/support/agent_client.h"

#include "launcher/app_state.h"
#include "launcher/custom_code/device_agent_server/agent_protocol.h"
#include "launcher/custom_code/device_agent_server/device_agent_actions.h"
#include "launcher/custom_code/device_agent_server/device_agent_server.h"
#include "launcher/custom_code/device_agent_server/device_agent_settings.h"
#include "tests/support/console_capture.h"
#include "tests/support/day_log_folder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kToken = QStringLiteral("rotate-it");

QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Every field of a slot record, "-" for an absent one.
QString describe(const DeviceInfoStruct &info)
{
    auto text = [](bool has, const QString &value) { return has ? value : QStringLiteral("-"); };
    return QStringList{text(info.hasTitle(), u'[' + info.title() + u']'),
                       text(info.hasNumber(), QString::number(info.number())),
                       text(info.hasMemory(), info.memory()),
                       text(info.hasBattery(), QString::number(info.battery())),
                       text(info.hasTemperature(), QString::number(info.temperature())),
                       text(info.hasActiveApp(), info.activeApp()),
                       text(info.hasOsVersion(), info.osVersion()),
                       text(info.hasFirmware(), info.firmware())}
        .join(u'|');
}

// A free port below the range the kernel hands out for port 0 and for
// outgoing connections: one found free stays free until we bind it, where a
// port from that range can be taken meanwhile by any socket of the machine.
quint16 freeFixedPort()
{
    for (int i = 0; i < 8000; ++i) {
        const auto port = quint16(20000 + (QCoreApplication::applicationPid() + i) % 8000);
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}

// A masked client frame: text (0x1), binary (0x2) or ping (0x9).
QByteArray maskedFrame(const QByteArray &payload, int opcode = 0x1)
{
    QByteArray frame;
    frame.append(char(0x80 | opcode));
    const char mask[4] = {0x11, 0x22, 0x33, 0x44};
    if (payload.size() < 126) {
        frame.append(char(0x80 | payload.size()));
    } else {
        frame.append(char(0x80 | 126));
        frame.append(char((payload.size() >> 8) & 0xff));
        frame.append(char(payload.size() & 0xff));
    }
    frame.append(mask, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame.append(char(payload[i] ^ mask[i % 4]));
    return frame;
}

// The same frame as a client must never send it: without a mask.
QByteArray unmaskedFrame(const QByteArray &payload)
{
    QByteArray frame = maskedFrame(payload);
    const qsizetype head = payload.size() < 126 ? 2 : 4;
    frame[1] = char(frame[1] & 0x7f);
    return frame.left(head) + payload;
}

// A TCP connection to the server on loopback from the given local address;
// -1 when it could not be made.
int connectFrom(quint16 port, const char *source, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A peer on a raw socket from any loopback source address (127.x.y.z), with
// an optional tiny receive buffer: it upgrades, writes frames, and reads the
// server's text frames only when asked to.
class RawPeer
{
public:
    // `withHead` goes in the same write as the request head, `headDelayMs`
    // after connecting (as on Wi-Fi).
    RawPeer(quint16 port, const char *source = "127.0.0.1", int receiveBuffer = 0, const QByteArray &withHead = {},
            int headDelayMs = 0)
    {
        m_fd = connectFrom(port, source, receiveBuffer);
        if (m_fd < 0)
            return;
        if (headDelayMs > 0)
            QTest::qWait(headDelayMs);
        const QByteArray upgrade = "GET /agent HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"
            + withHead;
        ::send(m_fd, upgrade.constData(), upgrade.size(), MSG_NOSIGNAL);
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        m_upgraded = QTest::qWaitFor([this] {
            return receive() == 0 || m_in.contains("\r\n\r\n");
        }, 5000) && m_in.startsWith("HTTP/1.1 101");
        m_in.remove(0, m_in.indexOf("\r\n\r\n") + 4);
    }
    ~RawPeer() { ::close(m_fd); }
    bool upgraded() const { return m_upgraded; }

    void sendText(const QByteArray &text) { write(maskedFrame(text)); }
    void write(const QByteArray &bytes)
    {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::send(m_fd, bytes.constData() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0 && errno != EAGAIN)
                return;
            done += std::max<ssize_t>(n, 0);
        }
    }
    // Writes of `bytes` what the socket takes now, without waiting.
    void writeWhatFits(const QByteArray &bytes)
    {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::send(m_fd, bytes.constData() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += n;
        }
    }
    // Writes `frames` over and over without reading until the server closes
    // the connection; whether it did so before `limit` bytes were written.
    bool floodUntilClosed(const QByteArray &frames, qint64 limit)
    {
        QByteArray batch;
        while (batch.size() < 64 * 1024)
            batch += frames;
        qint64 sent = 0;
        qsizetype offset = 0;
        while (sent < limit) {
            const ssize_t wrote = ::send(m_fd, batch.constData() + offset, batch.size() - offset, MSG_NOSIGNAL);
            if (wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return true;
            if (wrote > 0) {
                sent += wrote;
                offset = (offset + wrote) % batch.size();
            }
            QCoreApplication::processEvents();
            char probe;
            if (::recv(m_fd, &probe, 1, MSG_PEEK) == 0)
                return true;
        }
        return false;
    }
    // The server's text frames so far, waiting until there are `count`.
    bool waitForTexts(int count, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] {
            receive();
            parse();
            return texts.size() >= count;
        }, timeoutMs);
    }
    bool waitClosed(int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return receive() == 0; }, timeoutMs);
    }
    bool waitForPings(int count, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] {
            receive();
            parse();
            return pings >= count;
        }, timeoutMs);
    }

    QStringList texts;
    int pings = 0;
    std::optional<int> closeCode;

private:
    // What recv gave last time: 0 when the server has closed.
    ssize_t receive()
    {
        char buffer[4096];
        ssize_t got;
        while ((got = ::recv(m_fd, buffer, sizeof buffer, 0)) > 0)
            m_in.append(buffer, got);
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? -1 : 0;
    }
    void parse()
    {
        while (m_in.size() >= 2) {
            qsizetype length = quint8(m_in[1]) & 0x7f;
            qsizetype head = 2;
            if (length == 126) {
                if (m_in.size() < 4)
                    return;
                length = qsizetype(quint8(m_in[2])) << 8 | quint8(m_in[3]);
                head = 4;
            }
            if (m_in.size() < head + length)
                return;
            if ((m_in[0] & 0x0f) == 0x1)
                texts << QString::fromUtf8(m_in.mid(head, length));
            if ((m_in[0] & 0x0f) == 0x9)
                ++pings;
            if ((m_in[0] & 0x0f) == 0x8 && length >= 2)
                closeCode = quint8(m_in[head]) << 8 | quint8(m_in[head + 1]);
            m_in.remove(0, head + length);
        }
    }

    int m_fd = -1;
    bool m_upgraded = false;
    QByteArray m_in;
};

// A connection from `source` that sends half a request head (or, `silent`,
// nothing) and waits.
class HalfHead
{
public:
    HalfHead(quint16 port, const char *source, bool silent = false)
    {
        m_fd = connectFrom(port, source);
        if (m_fd < 0)
            return;
        const QByteArray head = silent ? QByteArray() : QByteArray("GET /agent HTTP/1.1\r\nHost: x\r\n");
        m_sent = ::send(m_fd, head.constData(), head.size(), MSG_NOSIGNAL) == head.size();
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    ~HalfHead() { ::close(m_fd); }
    bool sent() const { return m_sent; }
    bool isClosed()
    {
        char byte;
        const ssize_t got = ::recv(m_fd, &byte, 1, 0);
        return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

private:
    int m_fd = -1;
    bool m_sent = false;
};

// A peer that upgrades with a tiny receive buffer, sends the text `first`
// when given, then only ever sends `frame` until the server closes the
// connection. Gives whether it did so before `limit` bytes were sent.
bool floodWithoutReading(quint16 port, const QByteArray &frame, qint64 limit, const QByteArray &first = {})
{
    RawPeer peer(port, "127.0.0.1", 4096);
    if (!peer.upgraded())
        return false;
    if (!first.isEmpty())
        peer.sendText(first);
    return peer.floodUntilClosed(frame, limit);
}

// A peer upgraded by hand and authenticated under `id`, which never reads
// until asked to nor answers a ping; null when it was not answered.
std::unique_ptr<RawPeer> authedRawPeer(quint16 port, const QByteArray &id)
{
    auto peer = std::make_unique<RawPeer>(port);
    peer->sendText(R"({"type":"auth","token":"rotate-it","agentId":")" + id + "\"}");
    return peer->waitForTexts(1) ? std::move(peer) : nullptr;
}

// A headset server on this thread, with the tests' token, on a free port
// once started; its lines go nowhere.
std::unique_ptr<DeviceAgentConnections> serverOnThisThread()
{
    DeviceAgentSettings settings;
    settings.token = kToken;
    settings.port = 0;
    auto connections = std::make_unique<DeviceAgentConnections>(
        settings, QHostAddress::LocalHost, QStringLiteral("/agent"), std::make_shared<DeviceSlotOutbox>(), [] {});
    connections->setLog([](const QString &) {});
    return connections;
}

const QByteArray kAuthFrame = "{\"type\":\"auth\",\"token\":\"rotate-it\",\"agentId\":\"flood\"}";
const QByteArray kWrongAuth = "{\"type\":\"auth\",\"token\":\"guess\"}";

// The launch command's result, which comes back on the event loop.
DeviceAgentServer::LaunchResult launch(DeviceAgentServer *server)
{
    auto result = std::make_shared<std::optional<DeviceAgentServer::LaunchResult>>();
    server->launchApp([result](const DeviceAgentServer::LaunchResult &got) { *result = got; });
    if (!QTest::qWaitFor([&] { return result->has_value(); }, 5000))
        return {-1, DeviceAgentServer::LaunchResult::Failure::State, QStringLiteral("no result")};
    return **result;
}

} // namespace

// Counts the socket notifications the event loop delivers.
struct SocketActivations : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::SockAct)
            ++count;
        return false;
    }
};

class TestDeviceAgent : public QObject
{
    Q_OBJECT

private:
    DeviceAgentServer *m_server = nullptr;
    QObject *m_clients = nullptr;
    QList<DeviceInfoStruct> m_table;
    int m_emits = 0;
    bool m_offThread = false; // a table handed out on the server's thread

    DeviceAgentServer *makeServer(const QString &token = kToken,
                                  const QString &package = QStringLiteral(" com.holvane.arena "))
    {
        DeviceAgentSettings settings;
        settings.token = token;
        settings.packageName = package;
        settings.port = 0;
        return new DeviceAgentServer(settings, QStringLiteral("127.0.0.1"), QStringLiteral("/agent"));
    }

    void watch(DeviceAgentServer *server, qint64 slotCount)
    {
        server->setOnDevicesUpdated(
            [this](const QList<DeviceInfoStruct> &table) {
                m_offThread = m_offThread || QThread::currentThread() != thread();
                m_table = table;
                ++m_emits;
            },
            slotCount);
    }

    AgentClient *connectAgent(const QString &path = QStringLiteral("/agent"))
    {
        auto *client = new AgentClient(m_clients);
        client->open(m_server->listeningPort(), path);
        if (!client->waitConnected())
            qWarning("agent did not connect");
        return client;
    }

    AgentClient *authedAgent(const QString &agentId)
    {
        AgentClient *client = connectAgent();
        client->auth(kToken, agentId);
        const QJsonObject ack = client->take();
        if (ack.value(QLatin1String("type")).toString() != QLatin1String("authAck"))
            qWarning("no authAck");
        return client;
    }

    // Sends one report and waits for the table it causes.
    bool report(AgentClient *client, const QJsonObject &payload)
    {
        const int before = m_emits;
        client->telemetry(payload);
        return QTest::qWaitFor([&] { return m_emits > before; }, 5000);
    }

    QByteArray httpExchange(const QByteArray &request)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server->listeningPort());
        if (!socket.waitForConnected(3000))
            return "no connection";
        socket.write(request);
        QByteArray answer;
        QTest::qWaitFor(
            [&] {
                answer += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            5000);
        return answer + socket.readAll();
    }

private slots:
    void init()
    {
        m_clients = new QObject;
        m_server = makeServer();
        m_table.clear();
        m_emits = 0;
        watch(m_server, 8);
        QCOMPARE(m_server->start(), std::nullopt);
    }

    void cleanup()
    {
        delete m_clients;
        delete m_server;
        m_server = nullptr;
        QVERIFY(!m_offThread);
    }

    void httpAnswers_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        const QByteArray upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        QTest::newRow("root") << QByteArray("GET / HTTP/1.1\r\nHost: pc\r\n\r\n") << 404;
        QTest::newRow("agent without upgrade") << QByteArray("GET /agent HTTP/1.1\r\nHost: pc\r\n\r\n") << 400;
        QTest::newRow("agent with query, no upgrade") << QByteArray("GET /agent?v=2 HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("other path with upgrade") << "GET /agents HTTP/1.1\r\nHost: pc\r\n" + upgrade << 404;
        QTest::newRow("upgrade by POST") << "POST /agent HTTP/1.1\r\nHost: pc\r\n" + upgrade << 400;
        QTest::newRow("garbage request line") << QByteArray("HELLO\r\n\r\n") << 400;
        QTest::newRow("endless head") << "GET /agent HTTP/1.1\r\nX: " + QByteArray(9000, 'a') << 400;
        // Upgrade heads Qt's handshake refuses (it would only close them).
        const QByteArray get = "GET /agent HTTP/1.1\r\nHost: pc\r\n";
        QTest::newRow("HTTP/1.0") << "GET /agent HTTP/1.0\r\nHost: pc\r\n" + upgrade << 400;
        QTest::newRow("HTTP/1") << "GET /agent HTTP/1\r\nHost: pc\r\n" + upgrade << 400;
        QTest::newRow("no Host") << "GET /agent HTTP/1.1\r\n" + upgrade << 400;
        QTest::newRow("blank Host") << "GET /agent HTTP/1.1\r\nHost: \t\r\n" + upgrade << 400;
        QTest::newRow("Upgrade with more than websocket")
            << get + "Upgrade: websocket, h2c\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                     "Sec-WebSocket-Version: 13\r\n\r\n"
            << 400;
        QTest::newRow("line without a colon") << get + "no colon\r\n" + upgrade << 400;
        QTest::newRow("name not a token") << get + "X-a b: c\r\n" + upgrade << 400;
        QTest::newRow("NUL in a value") << get + QByteArray("X-a: b\0c\r\n", 10) + upgrade << 400;
        QTest::newRow("101 fields") << get + QByteArray("X-a: b\r\n").repeated(96) + upgrade << 400;
    }

    void httpAnswers()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        testsupport::capturedLines().clear();
        testsupport::startCapturingConsole();
        auto stop = qScopeGuard([] { testsupport::stopCapturingConsole(); });
        const QByteArray answer = httpExchange(request);
        QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '), answer.constData());
        QVERIFY(answer.endsWith("\r\n\r\n")); // empty body, then closed
        QVERIFY(answer.contains("Content-Length: 0\r\n"));
        QTRY_VERIFY(!testsupport::capturedLines().filter(QStringLiteral("ended: answered %1").arg(status)).isEmpty());
    }

    // Heads Qt's handshake takes, near the ones it refuses, still upgrade.
    void headsQtTakesUpgrade_data()
    {
        QTest::addColumn<QByteArray>("head");
        const QByteArray get = "GET /agent HTTP/1.1\r\nHost: pc\r\n";
        const QByteArray upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        QTest::newRow("HTTP/2.0") << "GET /agent HTTP/2.0\r\nHost: pc\r\n" + upgrade;
        QTest::newRow("Upgrade in another case, Connection a list")
            << get + "Upgrade: WebSocket\r\nConnection: keep-alive, Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        QTest::newRow("a folded line") << get + "X-a: b\r\n c\r\n" + upgrade;
        QTest::newRow("100 fields") << get + QByteArray("X-a: b\r\n").repeated(95) + upgrade;
        QTest::newRow("token signs in a name") << get + "X.a~!#: b\r\n" + upgrade;
    }
    void headsQtTakesUpgrade()
    {
        QFETCH(QByteArray, head);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server->listeningPort());
        QVERIFY(socket.waitForConnected(3000));
        socket.write(head);
        QByteArray answer;
        QTRY_VERIFY((answer += socket.readAll()).contains("\r\n\r\n") || socket.state() != QAbstractSocket::ConnectedState);
        QVERIFY2(answer.startsWith("HTTP/1.1 101 "), answer.constData());
    }

    void authAndEnvelopes()
    {
        AgentClient *client = connectAgent(QStringLiteral("/agent?build=7")); // query is ignored
        QVERIFY(client->isConnected());

        client->auth(QStringLiteral("Rotate-it"), QStringLiteral("q1"), QStringLiteral("r0"));
        QVERIFY(QRegularExpression(QStringLiteral(
                                       R"(^\{"type":"error","schema":1,"ts":\d{13},"code":"AUTH_FAILED",)"
                                       R"("message":"Invalid token","requestId":"r0"\}$)"))
                    .match(client->takeRaw())
                    .hasMatch());

        client->auth(kToken, QStringLiteral("  quest-07  "), QStringLiteral("r1"));
        const QString ack = client->takeRaw();
        QVERIFY2(QRegularExpression(QStringLiteral(
                                        R"(^\{"type":"authAck","schema":1,"ts":\d{13},"requestId":"r1",)"
                                        R"("payload":\{"ok":true\}\}$)"))
                     .match(ack)
                     .hasMatch(),
                 qPrintable(ack));
        const qint64 ts = QJsonDocument::fromJson(ack.toUtf8())["ts"].toInteger();
        QVERIFY(qAbs(ts - QDateTime::currentMSecsSinceEpoch()) < 60000);

        QVERIFY(report(client, json(R"({"number": 1})")));
        QCOMPARE(m_table.at(0).title(), QStringLiteral("quest-07"));

        // A failed second auth leaves the session authenticated.
        client->auth(QStringLiteral("wrong"), QStringLiteral("other"));
        QCOMPARE(client->take()["code"].toString(), QStringLiteral("AUTH_FAILED"));
        QVERIFY(report(client, json(R"({"number": 1, "active_app": "still"})")));
        QCOMPARE(m_table.at(0).activeApp(), QStringLiteral("still"));
        QCOMPARE(m_table.at(0).title(), QStringLiteral("quest-07"));
    }

    void authWithoutAgentIdUsesPeerAddress()
    {
        AgentClient *client = connectAgent();
        client->auth(kToken, QString());
        QCOMPARE(client->take()["type"].toString(), QStringLiteral("authAck"));
        QVERIFY(report(client, json(R"({"number": 2})")));
        QCOMPARE(m_table.at(1).title(), QStringLiteral("127.0.0.1:%1").arg(client->socket().localPort()));
    }

    void refusedMessages_data()
    {
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("requestId"); // null: no requestId key

        const QString malformed = QStringLiteral("Malformed JSON");
        QTest::newRow("binary frame") << false << true << "{\"type\":\"auth\"}" << "INVALID_JSON"
                                      << "Only text JSON messages are supported" << QString();
        QTest::newRow("binary after auth") << true << true << "x" << "INVALID_JSON"
                                           << "Only text JSON messages are supported" << QString();
        QTest::newRow("not JSON") << false << false << "hello" << "INVALID_JSON" << malformed << QString();
        QTest::newRow("JSON array") << false << false << "[{\"type\":\"auth\"}]" << "INVALID_JSON" << malformed
                                    << QString();
        QTest::newRow("JSON text") << true << false << "\"auth\"" << "INVALID_JSON" << malformed << QString();
        QTest::newRow("telemetry before auth") << false << false << R"({"type":"telemetry","payload":{}})"
                                               << "AUTH_REQUIRED" << "Authenticate first" << QString();
        QTest::newRow("numeric requestId") << false << false << R"({"type":"status","requestId":42})"
                                           << "AUTH_REQUIRED" << "Authenticate first" << "42";
        QTest::newRow("type case matters") << false << false << R"({"type":"Auth","requestId":"a"})"
                                           << "AUTH_REQUIRED" << "Authenticate first" << "a";
        QTest::newRow("no type before auth") << false << false << R"({"requestId":"b"})" << "AUTH_REQUIRED"
                                             << "Authenticate first" << "b";
        QTest::newRow("unknown type") << true << false << R"({"type":"reboot","requestId":"r9"})"
                                      << "UNSUPPORTED_TYPE" << "Unsupported type: reboot" << "r9";
        QTest::newRow("numeric type") << true << false << R"({"type":5})" << "UNSUPPORTED_TYPE"
                                      << "Unsupported type: 5" << QString();
        QTest::newRow("no type") << true << false << R"({"payload":{}})" << "UNSUPPORTED_TYPE"
                                 << "Unsupported type: " << QString();
        QTest::newRow("blank requestId not echoed") << true << false << R"({"type":"x","requestId":"  "})"
                                                    << "UNSUPPORTED_TYPE" << "Unsupported type: x" << QString();
        QTest::newRow("requestId sent untrimmed") << true << false << R"({"type":"x","requestId":" r "})"
                                                  << "UNSUPPORTED_TYPE" << "Unsupported type: x" << " r ";
    }

    void refusedMessages()
    {
        QFETCH(bool, authenticated);
        QFETCH(bool, binary);
        QFETCH(QString, frame);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, requestId);

        AgentClient *client = authenticated ? authedAgent(QStringLiteral("quest")) : connectAgent();
        if (binary)
            client->sendBinary(frame.toUtf8());
        else
            client->sendText(frame);
        const QJsonObject error = client->take();
        QCOMPARE(error["type"].toString(), QStringLiteral("error"));
        QCOMPARE(error["schema"].toInt(), 1);
        QVERIFY(error.contains(QLatin1String("ts")));
        QCOMPARE(error["code"].toString(), code);
        QCOMPARE(error["message"].toString(), message);
        QCOMPARE(error.contains(QLatin1String("requestId")), !requestId.isNull());
        if (!requestId.isNull())
            QCOMPARE(error["requestId"], QJsonValue(requestId));
        QVERIFY(!error.contains(QLatin1String("payload")));

        // The session stays usable (under the id it has, once it has one).
        client->auth(kToken, authenticated ? QStringLiteral("quest") : QStringLiteral("after"), QStringLiteral("next"));
        const QJsonObject ack = client->take();
        QCOMPARE(ack["type"].toString(), QStringLiteral("authAck"));
        QCOMPARE(ack["requestId"].toString(), QStringLiteral("next"));
    }

    void acceptedTypesGetNoAnswer()
    {
        AgentClient *client = authedAgent(QStringLiteral("quiet"));
        for (const char *type : {"ack", "event", "pong", "error"})
            client->send({{QStringLiteral("type"), QLatin1String(type)}});
        client->send({{QStringLiteral("type"), QStringLiteral("probe")}});
        QCOMPARE(client->take()["message"].toString(), QStringLiteral("Unsupported type: probe"));
        QCOMPARE(client->raw.size(), 2); // authAck and the probe's error
    }

    void reportFields_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("expected"); // title|number|memory|battery|temp|app|os|firmware

        QTest::newRow("full report")
            << R"({"number":2,"active_app":"com.holvane.arena","device":{"osVersion":"12","firmware":"v5",
                   "manufacturer":" Meta ","model":"Quest 3","name":"Q7"},"battery":{"levelPct":87,"tempC":31.5},
                   "memory":{"availableMb":2048,"totalMb":8192}})"
            << "[Meta Quest 3 Q7]|2|2048/8192 MB|87|31.5|com.holvane.arena|12|v5";
        QTest::newRow("no device") << R"({"number":1})" << "[agent-9]|1|-|-|-|-|-|-";
        QTest::newRow("device not an object") << R"({"device":"quest"})" << "[agent-9]|-|-|-|-|-|-|-";
        QTest::newRow("only model") << R"({"device":{"model":"Quest 3"}})" << "[ Quest 3 ]|-|-|-|-|-|-|-";
        QTest::newRow("blank parts") << R"({"device":{"manufacturer":"  ","name":""}})"
                                     << "[agent-9]|-|-|-|-|-|-|-";
        QTest::newRow("payload not an object") << R"({"payload_is":"elsewhere"})" << "[agent-9]|-|-|-|-|-|-|-";
        QTest::newRow("temperature not a number") << R"({"battery":{"levelPct":50,"tempC":"hot"}})"
                                                  << "[agent-9]|-|-|50|-|-|-|-";
        QTest::newRow("temperature as text") << R"({"battery":{"tempC":" 36.6 "}})" << "[agent-9]|-|-|-|36.6|-|-|-";
        QTest::newRow("battery real truncated") << R"({"battery":{"levelPct":55.7}})" << "[agent-9]|-|-|55|-|-|-|-";
        QTest::newRow("battery toward zero") << R"({"battery":{"levelPct":-0.5}})" << "[agent-9]|-|-|0|-|-|-|-";
        QTest::newRow("number as text") << R"({"number":"4"})" << "[agent-9]|4|-|-|-|-|-|-";
        QTest::newRow("number not a number") << R"({"number":"four"})" << "[agent-9]|-|-|-|-|-|-|-";
        QTest::newRow("number real text") << R"({"number":"3.9"})" << "[agent-9]|-|-|-|-|-|-|-";
        QTest::newRow("number largest") << R"({"number":9223372036854775807})"
                                        << "[agent-9]|9223372036854775807|-|-|-|-|-|-";
        QTest::newRow("number too large") << R"({"number":1e30})" << "[agent-9]|-|-|-|-|-|-|-";
        QTest::newRow("number just too large") << R"({"number":9.3e18})" << "[agent-9]|-|-|-|-|-|-|-";
        QTest::newRow("number text too large") << R"({"number":"12345678901234567890"})"
                                               << "[agent-9]|-|-|-|-|-|-|-";
        QTest::newRow("battery hugely negative") << R"({"battery":{"levelPct":-1e300}})"
                                                 << "[agent-9]|-|-|-|-|-|-|-";
        QTest::newRow("number boolean") << R"({"number":true})" << "[agent-9]|-|-|-|-|-|-|-";
        QTest::newRow("memory only total") << R"({"memory":{"totalMb":8192}})" << "[agent-9]|-|-/8192 MB|-|-|-|-|-";
        QTest::newRow("memory real values") << R"({"memory":{"availableMb":1.5,"totalMb":2048.0}})"
                                            << "[agent-9]|-|1.5/2048 MB|-|-|-|-|-";
        QTest::newRow("memory not an object") << R"({"memory":[1,2]})" << "[agent-9]|-|-|-|-|-|-|-";
        QTest::newRow("values in text form") << R"({"active_app":5,"device":{"osVersion":{"v":1},"firmware":true}})"
                                             << "[agent-9]|-|-|-|-|5|{\"v\":1}|true";
        QTest::newRow("null is missing") << R"({"active_app":null,"number":null})" << "[agent-9]|-|-|-|-|-|-|-";
    }

    void reportFields()
    {
        QFETCH(QString, payload);
        QFETCH(QString, expected);
        const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8());
        QVERIFY(document.isObject());
        QJsonValue value = document.object();
        if (document.object().contains(QLatin1String("payload_is")))
            value = QJsonValue(QStringLiteral("not an object"));
        const QDateTime at = QDateTime::currentDateTime();
        const DeviceInfoStruct info = agent_protocol::deviceInfoFromPayload(value, QStringLiteral("agent-9"), at);
        QCOMPARE(describe(info), expected);
        QVERIFY(info.hasData());
        QCOMPARE(info.lastUpdate(), std::optional<QDateTime>(at));
    }

    void reportsLandInSlots_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("slot"); // 0: in no slot
        QTest::newRow("integer") << "3" << 3;
        QTest::newRow("real") << "3.9" << 3;
        QTest::newRow("text") << "\"4\"" << 4;
        QTest::newRow("last slot") << "8" << 8;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("negative") << "-2" << 0;
        QTest::newRow("above slot count") << "9" << 0;
        QTest::newRow("out of range") << "1e30" << 0;
        QTest::newRow("missing") << "null" << 0;
    }

    void reportsLandInSlots()
    {
        QFETCH(QString, number);
        QFETCH(int, slot);
        AgentClient *client = authedAgent(QStringLiteral("quest"));
        const QString payload = QStringLiteral(R"({"number":%1,"device":{"name":"Q"}})").arg(number);
        QVERIFY(report(client, QJsonDocument::fromJson(payload.toUtf8()).object()));
        QCOMPARE(m_table.size(), 8);
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(m_table[i].number(), qint64(i + 1));
            QCOMPARE(m_table[i].hasData(), i + 1 == slot);
        }
        if (slot > 0)
            QCOMPARE(m_table[slot - 1].title(), QStringLiteral("  Q"));
    }

    void emptyTableBeforeStart()
    {
        DeviceAgentServer *idle = makeServer();
        QList<DeviceInfoStruct> table;
        idle->setOnDevicesUpdated([&](const QList<DeviceInfoStruct> &t) { table = t; }, 3);
        QCOMPARE(table.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const DeviceInfoStruct &slot = table[i];
            QCOMPARE(describe(slot), QStringLiteral("[]|%1||0|0|||").arg(i + 1));
            QVERIFY(slot.hasHasData() && !slot.hasData());
            QVERIFY(slot.lastUpdate().has_value());
        }
        idle->setOnDevicesUpdated([&](const QList<DeviceInfoStruct> &t) { table = t; }, 0);
        QVERIFY(table.isEmpty());
        delete idle;
    }

    void sharedNumberLaterEntryWins()
    {
        AgentClient *first = authedAgent(QStringLiteral("first"));
        AgentClient *second = authedAgent(QStringLiteral("second"));
        QVERIFY(report(first, json(R"({"number":2})")));
        QVERIFY(report(second, json(R"({"number":2})")));
        QCOMPARE(m_table[1].title(), QStringLiteral("second"));
        // A newer report of the first keeps its place in the order.
        QVERIFY(report(first, json(R"({"number":2,"active_app":"newer"})")));
        QCOMPARE(m_table[1].title(), QStringLiteral("second"));

        const int before = m_emits;
        second->socket().close();
        QTRY_VERIFY(m_emits > before);
        QCOMPARE(m_table[1].title(), QStringLiteral("first"));
    }

    // Slots are updated in place: a headset that takes another number leaves
    // its old slot to the entry still holding that number, or empty.
    void numberChangeHandsOldSlotOn()
    {
        AgentClient *first = authedAgent(QStringLiteral("first"));
        AgentClient *second = authedAgent(QStringLiteral("second"));
        QVERIFY(report(first, json(R"({"number":1})")));
        QVERIFY(report(second, json(R"({"number":1})")));
        QCOMPARE(m_table[0].title(), QStringLiteral("second"));
        QVERIFY(report(second, json(R"({"number":2})")));
        QCOMPARE(m_table[0].title(), QStringLiteral("first"));
        QCOMPARE(m_table[1].title(), QStringLiteral("second"));
        QVERIFY(report(first, json(R"({"number":3})")));
        QVERIFY(!m_table[0].hasData());
        QCOMPARE(m_table[0].number(), qint64(1));
        QCOMPARE(m_table[2].title(), QStringLiteral("first"));
    }

    // A connection keeps the id of its first accepted auth: a later one under
    // another id is refused and the card stays; the same id again is taken.
    void secondAuthUnderAnotherIdIsRefused()
    {
        AgentClient *client = authedAgent(QStringLiteral("old-id"));
        QVERIFY(report(client, json(R"({"number":1})")));
        AgentClient *other = authedAgent(QStringLiteral("new-id"));
        QVERIFY(report(other, json(R"({"number":2})")));

        client->auth(kToken, QStringLiteral("new-id"), QStringLiteral("r2"));
        const QJsonObject refusal = client->take();
        QCOMPARE(refusal["code"].toString(), QStringLiteral("AUTH_FAILED"));
        QCOMPARE(refusal["requestId"].toString(), QStringLiteral("r2"));
        QVERIFY(refusal["message"].toString().contains(QStringLiteral("old-id")));
        client->auth(kToken, QStringLiteral("old-id"));
        QCOMPARE(client->take()["type"].toString(), QStringLiteral("authAck"));
        QVERIFY(other->isConnected());
        QVERIFY(report(client, json(R"({"number":1})")));
        QCOMPARE(m_table[0].title(), QStringLiteral("old-id"));
        QCOMPARE(m_table[1].title(), QStringLiteral("new-id"));
    }

    // A headset back under its id on a new connection, its old one gone
    // silent without a close, replaces the old session once that one leaves
    // a ping unanswered; the card stays, and it is the new session's.
    void sameIdReplacesSilentOlderSession()
    {
        testsupport::capturedLines().clear();
        testsupport::startCapturingConsole();
        auto stop = qScopeGuard([] { testsupport::stopCapturingConsole(); });
        // Upgraded by hand, it never reads nor answers a ping.
        RawPeer stale(m_server->listeningPort());
        QVERIFY(stale.upgraded());
        stale.sendText(R"({"type":"auth","token":"rotate-it","agentId":"quest-5"})");
        stale.sendText(R"({"type":"telemetry","payload":{"number":5,"device":{"name":"old link"}}})");
        QTRY_COMPARE(m_table[4].title(), QStringLiteral("  old link"));
        AgentClient *live = connectAgent();
        live->auth(kToken, QStringLiteral("quest-5"));
        // In within 3 s of its auth: the 2 s the old one has to answer, and
        // one peer check.
        QCOMPARE(live->take(3000)["type"].toString(), QStringLiteral("authAck"));
        QVERIFY(stale.waitClosed());
        QTRY_VERIFY(!testsupport::capturedLines()
                         .filter(QStringLiteral("(quest-5), authenticated, ended: closed by the server: replaced by a "
                                                "new connection"))
                         .isEmpty());
        // A round trip on the live link: the stale end has been handled by
        // then, and registering again gives the table the server has now.
        live->send({{QStringLiteral("type"), QStringLiteral("sync")}});
        QCOMPARE(live->take()["code"].toString(), QStringLiteral("UNSUPPORTED_TYPE"));
        watch(m_server, 8);
        QCOMPARE(m_table[4].title(), QStringLiteral("  old link"));

        QVERIFY(report(live, json(R"({"number":5,"device":{"name":"new link"}})")));
        QCOMPARE(m_table[4].title(), QStringLiteral("  new link"));
        // Another id on the same server is no one's replacement.
        AgentClient *other = authedAgent(QStringLiteral("quest-6"));
        QVERIFY(report(other, json(R"({"number":6})")));
        QVERIFY(live->isConnected());

        const int before = m_emits;
        live->socket().close();
        QTRY_VERIFY(m_emits > before);
        QVERIFY(!m_table[4].hasData());
        QVERIFY(m_table[5].hasData());
    }

    // A newcomer under the id of a headset that answers its ping is refused
    // with a reason it can show and closed; the live one keeps its session
    // and its card. Two headsets set up with one id, one coming back again
    // and again, are named once in the log.
    void liveIdIsNotTakenByANewcomer()
    {
        testsupport::capturedLines().clear();
        testsupport::startCapturingConsole();
        auto stop = qScopeGuard([] { testsupport::stopCapturingConsole(); });
        AgentClient *live = authedAgent(QStringLiteral("quest-7"));
        QVERIFY(report(live, json(R"({"number":7})")));
        const QString livePeer = QStringLiteral("127.0.0.1:%1").arg(live->socket().localPort());
        QString firstNewcomer;
        for (int round = 0; round < 3; ++round) {
            AgentClient *newcomer = connectAgent();
            if (round == 0)
                firstNewcomer = QStringLiteral("127.0.0.1:%1").arg(newcomer->socket().localPort());
            newcomer->auth(kToken, QStringLiteral("quest-7"), QStringLiteral("claim"));
            const QJsonObject refusal = newcomer->take();
            QCOMPARE(refusal["code"].toString(), QStringLiteral("AUTH_FAILED"));
            QCOMPARE(refusal["message"].toString(), QStringLiteral("agent id in use by ") + livePeer);
            QCOMPARE(refusal["requestId"].toString(), QStringLiteral("claim"));
            QVERIFY(newcomer->waitDisconnected());
        }
        live->send({{QStringLiteral("type"), QStringLiteral("sync")}});
        QCOMPARE(live->take()["code"].toString(), QStringLiteral("UNSUPPORTED_TYPE"));
        QVERIFY(m_table[6].hasData());
        QVERIFY(testsupport::capturedLines().filter(QStringLiteral("(quest-7), authenticated")).isEmpty());
        const QStringList named = testsupport::capturedLines().filter(QStringLiteral("two headsets use the agent id quest-7"));
        QCOMPARE(named.size(), 1);
        QVERIFY(named.first().contains(livePeer + QStringLiteral(" keeps it, ") + firstNewcomer));
        QCOMPARE(testsupport::capturedLines().filter(QStringLiteral("ended: closed by the server: its agent id is in use")).size(), 3);
    }

    // A session silent past the let-go time is let go, its card with it,
    // whether its peer is gone or a stopped agent holds the socket open; a
    // headset that answers pings but reports nothing stays.
    void silentSessionIsLetGo()
    {
        testsupport::capturedLines().clear();
        testsupport::startCapturingConsole();
        auto stop = qScopeGuard([] { testsupport::stopCapturingConsole(); });
        m_server->setSilenceLimits(200, 1500);
        AgentClient *quiet = authedAgent(QStringLiteral("quiet"));
        QVERIFY(report(quiet, json(R"({"number":1})")));
        // Upgraded by hand, it never reads nor answers a ping.
        RawPeer stopped(m_server->listeningPort());
        QVERIFY(stopped.upgraded());
        stopped.sendText(R"({"type":"auth","token":"rotate-it","agentId":"stopped"})");
        stopped.sendText(R"({"type":"telemetry","payload":{"number":2}})");
        QTRY_VERIFY(m_table[1].hasData());

        QTRY_VERIFY_WITH_TIMEOUT(!testsupport::capturedLines()
                                      .filter(QStringLiteral("(stopped), authenticated, ended: closed by the server: "
                                                             "no sign of life for"))
                                      .isEmpty(),
                                 5000);
        QTRY_VERIFY(!m_table[1].hasData());
        // The quiet one was silent longer, but for its pongs: a round trip
        // shows it still served, with its card.
        quiet->send({{QStringLiteral("type"), QStringLiteral("sync")}});
        QCOMPARE(quiet->take()["code"].toString(), QStringLiteral("UNSUPPORTED_TYPE"));
        QVERIFY(m_table[0].hasData());
        QVERIFY(testsupport::capturedLines().filter(QStringLiteral("(quiet)")).isEmpty());
    }

    // Its stop writes one line with the connections it ends, even as the
    // process goes.
    void stopWritesItsLine()
    {
        testsupport::capturedLines().clear();
        testsupport::startCapturingConsole();
        auto stop = qScopeGuard([] { testsupport::stopCapturingConsole(); });
        authedAgent(QStringLiteral("quest-1"));
        authedAgent(QStringLiteral("quest-2"));
        connectAgent();
        QTRY_COMPARE(m_server->connectionCount(), 3);
        delete m_server;
        m_server = nullptr;
        const QStringList lines = testsupport::capturedLines().filter(QStringLiteral("Headset server stops"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QStringLiteral("it ends 3 sessions (2 authenticated)")), qPrintable(lines.first()));
    }

    // A wrong token is answered, the connection may try again, and its end
    // at the deadline says it came with a wrong token.
    void wrongTokenEndSaysSo()
    {
        testsupport::capturedLines().clear();
        testsupport::startCapturingConsole();
        auto stop = qScopeGuard([] { testsupport::stopCapturingConsole(); });
        m_server->setAuthDeadline(300);
        AgentClient *guesser = connectAgent();
        guesser->auth(QStringLiteral("guess"), QStringLiteral("quest"));
        QCOMPARE(guesser->take()["code"].toString(), QStringLiteral("AUTH_FAILED"));
        QVERIFY(guesser->waitDisconnected());
        QTRY_VERIFY(!testsupport::capturedLines()
                         .filter(QStringLiteral("ended: closed by the server: a wrong token, then no auth within 300 ms"))
                         .isEmpty());
    }

    void launchReachesAuthenticatedAgents()
    {
        DeviceAgentServer::LaunchResult none = launch(m_server);
        QCOMPARE(none.count, 0);
        QCOMPARE(none.failure, DeviceAgentServer::LaunchResult::Failure::None);

        AgentClient *a = authedAgent(QStringLiteral("a"));
        AgentClient *b = authedAgent(QStringLiteral("b"));
        AgentClient *stranger = connectAgent();

        const DeviceAgentServer::LaunchResult result = launch(m_server);
        QCOMPARE(result.count, 2);
        QCOMPARE(result.failure, DeviceAgentServer::LaunchResult::Failure::None);

        const QRegularExpression launch(QStringLiteral(
            R"re(^\{"type":"launch","schema":1,"ts":\d{13},"requestId":"launch-\d{13}-(\d+)",)re"
            R"("payload":\{"package":"com\.holvane\.arena","forceStopBeforeLaunch":false\}\}$)"));
        const auto matchA = launch.match(a->takeRaw());
        const auto matchB = launch.match(b->takeRaw());
        QVERIFY(matchA.hasMatch() && matchB.hasMatch());
        QCOMPARE(matchA.captured(1), QStringLiteral("1"));
        QCOMPARE(matchB.captured(1), QStringLiteral("2"));

        stranger->auth(QStringLiteral("nope"), {});
        QCOMPARE(stranger->take()["code"].toString(), QStringLiteral("AUTH_FAILED"));
        QCOMPARE(stranger->raw.size(), 1);
    }

    // A launch asked for while reports stream in reaches each authenticated
    // headset once, and its result comes back on the caller's thread.
    void launchDuringReportsReachesEachHeadsetOnce()
    {
        AgentClient *a = authedAgent(QStringLiteral("a"));
        AgentClient *b = authedAgent(QStringLiteral("b"));
        AgentClient *stranger = connectAgent();
        for (int k = 0; k < 200; ++k)
            a->telemetry({{QStringLiteral("number"), 1}, {QStringLiteral("battery"), QJsonObject{{QStringLiteral("levelPct"), k}}}});
        QVERIFY(report(b, json(R"({"number":2})")));
        std::optional<DeviceAgentServer::LaunchResult> result;
        QThread *resultThread = nullptr;
        m_server->launchApp([&](const DeviceAgentServer::LaunchResult &got) {
            result = got;
            resultThread = QThread::currentThread();
        });
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->count, 2);
        QCOMPARE(resultThread, thread());
        // The answer to a later message comes after anything sent before it.
        for (AgentClient *agent : {a, b, stranger})
            agent->send({{QStringLiteral("type"), QStringLiteral("sync")}});
        auto types = [](AgentClient *agent) {
            QStringList seen;
            while (seen.isEmpty() || seen.last() == QLatin1String("launch"))
                seen << agent->take()["type"].toString();
            return seen.join(u' ');
        };
        QCOMPARE(types(a), QStringLiteral("launch error"));
        QCOMPARE(types(b), QStringLiteral("launch error"));
        QCOMPARE(types(stranger), QStringLiteral("error"));
        QCOMPARE(stranger->raw.size(), 1);
    }

    // Reports come over in hand-overs, each with what changed since the last.
    // Burst after burst, every slot ends with its headset's last report, also
    // one that repeats the report last shown byte for byte, and a headset
    // that leaves right after its burst leaves its slot empty.
    void burstsEndWithEachHeadsetsLastReport()
    {
        constexpr int kAgents = 24;
        const int staying = kAgents - 2;
        watch(m_server, kAgents);
        QList<AgentClient *> agents;
        for (int i = 0; i < kAgents; ++i)
            agents << authedAgent(QStringLiteral("quest-%1").arg(i + 1));
        auto reportOf = [](int battery, int number) {
            return QJsonObject{{QStringLiteral("number"), number},
                               {QStringLiteral("battery"), QJsonObject{{QStringLiteral("levelPct"), battery}}}};
        };
        auto neighbour = [](int i) { return (i + 1) % kAgents + 1; };
        // What slot `slot` (from 0) shows when headset i reports number(i)
        // with battery battery(i), and the ones from `gone` on have left.
        auto tableIs = [&](auto number, auto battery, int gone) {
            if (m_table.size() != kAgents)
                return false;
            for (int slot = 0; slot < kAgents; ++slot) {
                QString want = QStringLiteral("[]|%1||0|0|||").arg(slot + 1);
                for (int i = 0; i < gone; ++i) {
                    if (number(i) == slot + 1)
                        want = QStringLiteral("[quest-%1]|%2|-|%3|-|-|-|-").arg(i + 1).arg(slot + 1).arg(battery(i));
                }
                if (describe(m_table[slot]) != want)
                    return false;
            }
            return true;
        };
        auto burst = [&](int first, int count, auto number) {
            for (int k = first; k < first + count; ++k) {
                for (int i = 0; i < kAgents; ++i)
                    agents[i]->telemetry(reportOf(k, number(i)));
            }
        };
        // A round trip per headset: the reports sent before it are taken in.
        auto roundTrips = [&](int upTo) {
            for (int i = 0; i < upTo; ++i) {
                agents[i]->send({{QStringLiteral("type"), QStringLiteral("sync")}});
                if (agents[i]->take()["code"].toString() != QLatin1String("UNSUPPORTED_TYPE"))
                    return false;
            }
            return true;
        };

        burst(1, 10, neighbour);
        QVERIFY(roundTrips(kAgents));
        QTRY_VERIFY(tableIs(neighbour, [](int) { return 10; }, kAgents));
        auto own = [](int i) { return i + 1; };
        burst(11, 10, own);
        QVERIFY(roundTrips(kAgents));
        QTRY_VERIFY(tableIs(own, [](int) { return 20; }, kAgents));
        // Odd ones end with the report shown now, after newer ones.
        burst(21, 10, own);
        for (int i = 1; i < kAgents; i += 2)
            agents[i]->telemetry(reportOf(20, i + 1));
        for (int i = staying; i < kAgents; ++i)
            agents[i]->socket().close();
        QVERIFY(roundTrips(staying));
        for (int i = staying; i < kAgents; ++i)
            QVERIFY(agents[i]->waitDisconnected());
        auto last = [](int i) { return i % 2 ? 20 : 30; };
        // The hand-overs bring it without being asked for ...
        QTRY_VERIFY(tableIs(own, last, staying));
        // ... and it stays so: the server's own table, taken now, is the same.
        watch(m_server, kAgents);
        QVERIFY(tableIs(own, last, staying));

        // A report that comes just after a hand-over goes with the next one.
        QVERIFY(report(agents[0], reportOf(31, 1)));
        agents[0]->telemetry(reportOf(32, 1));
        QTRY_COMPARE(m_table[0].battery(), 32);
    }

    // The hand-over period runs from when the last table was due: one that a
    // long pass of reading made late does not hold the next report back a
    // whole period more. The network side runs on this thread here, under a
    // clock that jumps while the second report waits for its table.
    void lateHandOverHoldsNoReportBack()
    {
        DeviceAgentSettings settings;
        settings.token = kToken;
        settings.port = 0;
        auto outbox = std::make_shared<DeviceSlotOutbox>();
        DeviceAgentConnections connections(settings, QHostAddress::LocalHost, QStringLiteral("/agent"), outbox, [] {});
        qint64 clock = 1000;
        qint64 jump = 0;  // added once, after the next read of the clock
        connections.setHandOverClock([&] { return std::exchange(clock, clock + std::exchange(jump, 0)); });
        const DeviceAgentConnections::StartResult started = connections.start();
        QVERIFY(!started.error);
        const auto *timer = connections.findChild<QTimer *>(QStringLiteral("handOver"));
        QVERIFY(timer);
        AgentClient agent;
        agent.open(started.port);
        QVERIFY(agent.waitConnected());
        agent.auth(kToken, QStringLiteral("quest-1"));
        QCOMPARE(agent.take()["type"].toString(), QStringLiteral("authAck"));
        auto report = [&](int battery) {
            agent.telemetry({{QStringLiteral("number"), 1},
                             {QStringLiteral("battery"), QJsonObject{{QStringLiteral("levelPct"), battery}}}});
        };
        auto handedOver = [&](int battery) {
            QMutexLocker lock(&outbox->mutex);
            return outbox->changes.contains(1) && outbox->changes[1].battery() == battery;
        };

        // After a quiet spell the table goes at once ...
        report(1);
        QTRY_VERIFY(handedOver(1));
        QCOMPARE(timer->interval(), 0);
        // ... within the period at its end, which the loop reaches 100 ms late ...
        clock += 10;
        jump = 100;
        report(2);
        QTRY_VERIFY(handedOver(2));
        QCOMPARE(timer->interval(), 23);
        // ... and the next period began when that table was due, not then;
        // the one after waits a whole period again.
        clock += 1;
        report(3);
        QTRY_VERIFY(handedOver(3));
        QCOMPARE(timer->interval(), 0);
        clock += 1;
        report(4);
        QTRY_VERIFY(handedOver(4));
        QCOMPARE(timer->interval(), 32);
    }

    // Deleting the server while headsets report and a launch is on its way
    // closes every connection, and nothing it had queued runs afterwards.
    void destroyedWithPeersReportingIsClean()
    {
        QList<AgentClient *> agents;
        for (int i = 0; i < 16; ++i)
            agents << authedAgent(QStringLiteral("quest-%1").arg(i + 1));
        for (int k = 0; k < 200; ++k) {
            for (int i = 0; i < agents.size(); ++i)
                agents[i]->telemetry({{QStringLiteral("number"), i + 1}});
        }
        // The server is busy with them when it goes.
        QTRY_VERIFY(!m_table.isEmpty() && m_table[0].hasData());
        bool launched = false;
        m_server->launchApp([&](const DeviceAgentServer::LaunchResult &) { launched = true; });
        delete m_server;
        m_server = nullptr;
        const int tables = m_emits;
        for (AgentClient *agent : std::as_const(agents))
            QVERIFY(agent->waitDisconnected());
        QCOMPARE(m_emits, tables);
        QVERIFY(!launched);
    }

    // Deleting the server while floods are still being worked through (peers
    // without auth, pings nobody reads, answers nobody reads, a headset
    // reporting) is clean; the sanitizer build shows a fault of this path.
    void deletedWhileFloodsAreWorkedThrough()
    {
        AgentClient *headset = authedAgent(QStringLiteral("quest"));
        const QByteArray message = "{\"type\":\"x\",\"requestId\":\"" + QByteArray(128, 'R') + "\"}";
        QByteArray messages, pings;
        for (int i = 0; i < 2000; ++i) {
            messages += maskedFrame(message);
            pings += maskedFrame(QByteArray(125, 'p'), 0x9);
        }
        std::vector<std::unique_ptr<RawPeer>> peers;
        for (int i = 0; i < 24; ++i) {
            const QByteArray source = "127.0.1." + QByteArray::number(i + 1);
            peers.push_back(std::make_unique<RawPeer>(m_server->listeningPort(), source.constData(), 4096));
            QVERIFY(peers.back()->upgraded());
        }
        for (size_t i = 0; i < peers.size(); ++i) {
            if (i % 2)
                peers[i]->sendText(kAuthFrame);
            peers[i]->writeWhatFits(i % 3 ? messages : pings);
        }
        for (int k = 0; k < 200; ++k)
            headset->telemetry({{QStringLiteral("number"), 1}, {QStringLiteral("battery"), QJsonObject{{QStringLiteral("levelPct"), k}}}});
        delete m_server;
        m_server = nullptr;
        for (const auto &peer : peers)
            QVERIFY(peer->waitClosed());
        QVERIFY(headset->waitDisconnected());
    }

    void launchFailures()
    {
        DeviceAgentServer *stopped = makeServer();
        auto result = launch(stopped);
        QCOMPARE(result.failure, DeviceAgentServer::LaunchResult::Failure::State);
        QCOMPARE(result.error, QStringLiteral("Socket server is not running"));
        delete stopped;

        DeviceAgentServer *noPackage = makeServer(kToken, QStringLiteral("   "));
        QCOMPARE(noPackage->start(), std::nullopt);
        result = launch(noPackage);
        QCOMPARE(result.failure, DeviceAgentServer::LaunchResult::Failure::Argument);
        QCOMPARE(result.error, QStringLiteral("packageName must not be empty"));
        delete noPackage;
    }

    void startBindsOnceAndReportsTakenPort()
    {
        const quint16 port = m_server->listeningPort();
        QCOMPARE(m_server->start(), std::nullopt);
        QCOMPARE(m_server->listeningPort(), port);

        DeviceAgentSettings settings;
        settings.token = kToken;
        settings.packageName = QStringLiteral("com.holvane.arena");
        settings.port = port;
        DeviceAgentServer rival(settings, QStringLiteral("127.0.0.1"));
        const std::optional<QString> error = rival.start();
        QVERIFY(error.has_value() && error->contains(QString::number(port)));
        QVERIFY(rival.portWasTaken());
        QVERIFY(!rival.isRunning());
        QCOMPARE(launch(&rival).error, QStringLiteral("Socket server is not running"));

        delete m_clients;
        m_clients = new QObject;
        delete m_server;
        m_server = nullptr;
        QCOMPARE(rival.start(), std::nullopt); // a later start tries again
        QVERIFY(rival.isRunning());
    }

    void emptyTokenRefusesEveryAuth()
    {
        delete m_server;
        m_server = makeServer(QString());
        QCOMPARE(m_server->start(), std::nullopt);
        AgentClient *client = connectAgent();
        client->auth(QString(), QStringLiteral("q"));
        QCOMPARE(client->take()["code"].toString(), QStringLiteral("AUTH_FAILED"));
        client->send({{QStringLiteral("type"), QStringLiteral("auth")}}); // no token at all
        QCOMPARE(client->take()["code"].toString(), QStringLiteral("AUTH_FAILED"));
    }

    void tokenComparison_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << "rotate-it" << "rotate-it" << true;
        QTest::newRow("case differs") << "rotate-it" << "Rotate-it" << false;
        QTest::newRow("untrimmed") << "rotate-it" << " rotate-it" << false;
        QTest::newRow("prefix") << "rotate-it" << "rotate" << false;
        QTest::newRow("longer") << "rotate-it" << "rotate-it!" << false;
        QTest::newRow("empty given") << "rotate-it" << "" << false;
        QTest::newRow("nothing configured") << "" << "" << false;
    }

    void tokenComparison()
    {
        QFETCH(QString, configured);
        QFETCH(QString, given);
        QFETCH(bool, matches);
        QCOMPARE(deviceAgentTokenMatches(configured, given), matches);
    }

    void badInputLeavesOthersServed()
    {
        m_server->setHandshakeTimeout(300);
        AgentClient *healthy = authedAgent(QStringLiteral("healthy"));
        QVERIFY(report(healthy, json(R"({"number":1,"active_app":"before"})")));

        // A message far above the limit ends that connection only.
        AgentClient *flood = authedAgent(QStringLiteral("flood"));
        flood->sendText(QString(1024 * 1024, u'x'));
        QVERIFY(flood->waitDisconnected());

        // A client that leaves in the middle of its handshake.
        {
            QTcpSocket half;
            half.connectToHost(QHostAddress::LocalHost, m_server->listeningPort());
            QVERIFY(half.waitForConnected());
            half.write("GET /agent HTTP/1.1\r\nUpgrade: websocket\r\nConn");
            QVERIFY(half.waitForBytesWritten());
            half.abort();
        }
        // One that never finishes it is closed by the server.
        QTcpSocket stalled;
        stalled.connectToHost(QHostAddress::LocalHost, m_server->listeningPort());
        QVERIFY(stalled.waitForConnected());
        stalled.write("GET /agent HTTP/1.1\r\n");
        QTRY_COMPARE(stalled.state(), QAbstractSocket::UnconnectedState);

        // One that finished the HTTP part but never speaks WebSocket again is
        // fine too; the healthy agent never noticed any of it.
        AgentClient *junk = connectAgent();
        junk->sendText(QStringLiteral("{\"type\":"));
        QCOMPARE(junk->take()["message"].toString(), QStringLiteral("Malformed JSON"));

        QVERIFY(report(healthy, json(R"({"number":1,"active_app":"after"})")));
        QCOMPARE(m_table[0].activeApp(), QStringLiteral("after"));
        QCOMPARE(launch(m_server).count, 1); // only the healthy one is left authenticated
        QCOMPARE(healthy->take()["type"].toString(), QStringLiteral("launch"));
    }

    // Idle connections never keep a headset out: the oldest one without auth
    // makes room, and authenticated headsets are never closed for it.
    void connectionCapClosesOldestUnauthenticated()
    {
        m_server->setMaxConnections(6);
        AgentClient *first = authedAgent(QStringLiteral("first"));
        AgentClient *second = authedAgent(QStringLiteral("second"));
        QCOMPARE(m_server->connectionCount(), 2);
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 6; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress::LocalHost, m_server->listeningPort());
            QVERIFY(idle.back()->waitForConnected());
            QTRY_COMPARE(m_server->connectionCount(), std::min(3 + i, 6));
        }
        // The two oldest idle ones made room for the last two.
        QTRY_COMPARE(idle[0]->state(), QAbstractSocket::UnconnectedState);
        QTRY_COMPARE(idle[1]->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(idle[5]->state(), QAbstractSocket::ConnectedState);

        AgentClient *late = authedAgent(QStringLiteral("late"));
        QVERIFY(late->isConnected());
        QTRY_COMPARE(idle[2]->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(launch(m_server).count, 3);
        QVERIFY(first->isConnected() && second->isConnected());

        // With only headsets left, a newcomer is the one refused.
        idle.clear();
        QTRY_COMPARE(m_server->connectionCount(), 3);
        m_server->setMaxConnections(3);
        QTcpSocket refused;
        refused.connectToHost(QHostAddress::LocalHost, m_server->listeningPort());
        QTRY_COMPARE(refused.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(launch(m_server).count, 3);
    }

    // At the limit silent sockets (idle, or aborted and not yet seen to be)
    // make room before a session without auth that upgraded in time; a head
    // cut short and left so makes room before either.
    void handshakeUnderWayOutlastsSilentSockets_data()
    {
        QTest::addColumn<bool>("aborted");
        QTest::newRow("idle") << false;
        QTest::newRow("aborted") << true;
    }
    void handshakeUnderWayOutlastsSilentSockets()
    {
        QFETCH(bool, aborted);
        m_server->setMaxConnections(4);
        // By the answer to a WebSocket's message the server has read that.
        AgentClient *early = connectAgent();
        early->send({{QStringLiteral("type"), QStringLiteral("x")}});
        QCOMPARE(early->take()["code"].toString(), QStringLiteral("AUTH_REQUIRED"));
        HalfHead cutShort(m_server->listeningPort(), "127.0.0.1");
        QVERIFY(cutShort.sent());
        QTRY_COMPARE(m_server->connectionCount(), 2);
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (int i = 0; i < 6; ++i) {
            silent.push_back(std::make_unique<QTcpSocket>());
            silent.back()->connectToHost(QHostAddress::LocalHost, m_server->listeningPort());
            QVERIFY(silent.back()->waitForConnected());
            if (aborted)
                silent.back()->abort();
            else
                QTRY_COMPARE(m_server->connectionCount(), std::min(3 + i, 4));
        }
        if (!aborted) {
            QVERIFY(cutShort.isClosed());
            QTRY_COMPARE(silent[0]->state(), QAbstractSocket::UnconnectedState);
            QCOMPARE(silent[5]->state(), QAbstractSocket::ConnectedState);
        }
        early->auth(kToken, QStringLiteral("early"));
        QCOMPARE(early->take()["type"].toString(), QStringLiteral("authAck"));
    }

    // Out of descriptors, accepting pauses and comes back by itself.
    void acceptErrorPausesThenResumes()
    {
        m_server->setAcceptPause(100);
        testsupport::capturedLines().clear();
        testsupport::startCapturingConsole();
        rlimit saved{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
        const int used = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
        rlimit low = saved;
        low.rlim_cur = rlim_t(used + 32);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &low) == 0);
        std::vector<int> fillers;
        auto release = qScopeGuard([&] {
            for (int fd : fillers)
                ::close(fd);
            ::setrlimit(RLIMIT_NOFILE, &saved);
            testsupport::stopCapturingConsole();
        });
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
            fillers.push_back(fd);
        ::close(fillers.back()); // room for the client's socket, none for the accept
        fillers.pop_back();

        AgentClient *agent = new AgentClient(m_clients);
        agent->open(m_server->listeningPort());
        QTRY_VERIFY(!testsupport::capturedLines().filter(QStringLiteral("accepting failed")).isEmpty());
        for (int fd : fillers)
            ::close(fd);
        fillers.clear();
        QVERIFY(agent->waitConnected(5000));
        agent->auth(kToken, QStringLiteral("after"));
        QCOMPARE(agent->take()["type"].toString(), QStringLiteral("authAck"));
    }

    // A peer that sends and never reads is closed once its unread answers
    // pass the bound; the other headsets are served on.
    void peerThatNeverReadsIsClosed_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("authenticated");
        const QByteArray longId = QByteArray("{\"type\":\"x\",\"requestId\":\"") + QByteArray(128, 'r') + "\"}";
        QTest::newRow("empty objects") << QByteArray("{}") << false;
        QTest::newRow("longest echoed request id") << longId << false;
        QTest::newRow("empty objects after auth") << QByteArray("{}") << true;
        QTest::newRow("longest echoed request id after auth") << longId << true;
    }
    void peerThatNeverReadsIsClosed()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, authenticated);
        AgentClient *healthy = authedAgent(QStringLiteral("healthy"));
        QVERIFY(floodWithoutReading(m_server->listeningPort(), maskedFrame(message), 256LL * 1024 * 1024,
                                    authenticated ? kAuthFrame : QByteArray()));
        QTRY_COMPARE(m_server->connectionCount(), 1);
        QVERIFY(report(healthy, json(R"({"number":1})")));
    }

    // Before its auth a connection has a few messages and a few seconds; a
    // headset that authenticates within them is served as ever. The time is
    // far off while the messages are counted: only the budget can close.
    void connectionWithoutAuthHasABudget()
    {
        m_server->setAuthDeadline(60000);
        AgentClient *chatty = connectAgent();
        AgentClient *silent = connectAgent();
        AgentClient *headset = connectAgent();
        for (int i = 0; i < DeviceAgentServer::kMaxMessagesBeforeAuth; ++i) {
            chatty->send({{QStringLiteral("type"), QStringLiteral("x")}});
            if (i < DeviceAgentServer::kMaxMessagesBeforeAuth - 1)
                headset->send({{QStringLiteral("type"), QStringLiteral("x")}});
        }
        headset->auth(kToken, QStringLiteral("quest"));
        QVERIFY(chatty->waitForMessages(DeviceAgentServer::kMaxMessagesBeforeAuth));
        QVERIFY(headset->waitForMessages(DeviceAgentServer::kMaxMessagesBeforeAuth));
        QVERIFY(headset->raw.last().contains(QStringLiteral("authAck")));
        QVERIFY(chatty->isConnected());
        chatty->send({{QStringLiteral("type"), QStringLiteral("x")}}); // one past the budget
        QVERIFY(chatty->waitDisconnected());
        QCOMPARE(chatty->raw.size(), DeviceAgentServer::kMaxMessagesBeforeAuth);
        QVERIFY(silent->isConnected());
        m_server->setAuthDeadline(100);
        QVERIFY(silent->waitDisconnected()); // its time is up
        // The headset's answers, read as they come, are no pongs: a check
        // made once it has read them all leaves it be.
        for (int i = 0; i < 300; ++i)
            headset->send({{QStringLiteral("type"), QStringLiteral("sync")}});
        QVERIFY(headset->waitForMessages(DeviceAgentServer::kMaxMessagesBeforeAuth + 300));
        m_server->checkPeers();
        QVERIFY(report(headset, json(R"({"number":1})")));
        QVERIFY(headset->isConnected());
    }

    // One address holds a bound of places before its auth: a newcomer beyond
    // them takes the place of one of its address's that has not sent its
    // whole head, a head cut short first, then the oldest. Its headsets,
    // authenticated, do not count.
    void oneAddressHoldsABoundOfPlacesBeforeAuth()
    {
        constexpr int kPlaces = 4;
        m_server->setMaxPlacesPerAddress(kPlaces);
        QList<AgentClient *> headsets;
        for (int i = 0; i < kPlaces + 1; ++i)
            headsets << authedAgent(QStringLiteral("quest-%1").arg(i));
        std::vector<std::unique_ptr<HalfHead>> held;
        for (int i = 0; i < kPlaces; ++i) {
            held.push_back(std::make_unique<HalfHead>(m_server->listeningPort(), "127.0.0.1", i >= 2));
            QVERIFY(held.back()->sent());
            QTRY_COMPARE(m_server->connectionCount(), int(headsets.size()) + i + 1);
        }
        // The two half heads go first, then the oldest silent one.
        for (int i = 0; i < 3; ++i) {
            held.push_back(std::make_unique<HalfHead>(m_server->listeningPort(), "127.0.0.1", true));
            QVERIFY(held.back()->sent());
            QTRY_VERIFY(held[size_t(i)]->isClosed());
        }
        QCOMPARE(m_server->connectionCount(), int(headsets.size()) + kPlaces);
        QVERIFY(!held[3]->isClosed() && !held[4]->isClosed() && !held[5]->isClosed() && !held[6]->isClosed());
        QCOMPARE(launch(m_server).count, int(headsets.size()));
    }

    // Headsets behind one router share its address: one that has upgraded
    // keeps its place while it authenticates, whatever newcomer of its
    // address comes; the newcomer is refused and gets in once they are in.
    void headsetsBehindOneAddressKeepTheirPlaces_data()
    {
        QTest::addColumn<int>("newcomer");
        QTest::newRow("a silent socket") << 0;
        QTest::newRow("a half head") << 1;
        QTest::newRow("another headset") << 2;
    }
    void headsetsBehindOneAddressKeepTheirPlaces()
    {
        QFETCH(int, newcomer);
        m_server->setMaxPlacesPerAddress(2);
        const quint16 port = m_server->listeningPort();
        RawPeer first(port), second(port);
        QVERIFY(first.upgraded() && second.upgraded());
        if (newcomer == 2) {
            RawPeer third(port);
            QVERIFY(!third.upgraded());
        } else {
            HalfHead third(port, "127.0.0.1", newcomer == 0);
            QVERIFY(third.sent());
            QTRY_VERIFY(third.isClosed());
        }
        for (RawPeer *peer : {&first, &second}) {
            peer->sendText(kAuthFrame);
            QVERIFY(peer->waitForTexts(1));
            QVERIFY2(peer->texts.last().contains(QStringLiteral("authAck")), qPrintable(peer->texts.last()));
        }
        RawPeer again(port);
        QVERIFY(again.upgraded());
        again.sendText(kAuthFrame);
        QVERIFY(again.waitForTexts(1));
        QVERIFY(again.texts.last().contains(QStringLiteral("authAck")));
    }

    // In a burst of accepts no head has been read yet: headsets whose heads
    // wait unread are not taken for silent sockets. The server runs on this
    // thread here, so the three connections wait in the backlog together.
    void headsUnreadInABurstAreNotSilent()
    {
        DeviceAgentSettings settings;
        settings.token = kToken;
        settings.port = 0;
        DeviceAgentConnections connections(settings, QHostAddress::LocalHost, QStringLiteral("/agent"),
                                           std::make_shared<DeviceSlotOutbox>(), [] {});
        connections.setMaxPlacesPerAddress(2);
        const DeviceAgentConnections::StartResult started = connections.start();
        QVERIFY(!started.error);
        const QByteArray upgrade = "GET /agent HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        std::vector<int> headsets;
        auto closeAll = qScopeGuard([&] {
            for (const int fd : headsets)
                ::close(fd);
        });
        for (int i = 0; i < 2; ++i) {
            const int fd = connectFrom(started.port, "127.0.0.1");
            QVERIFY(fd >= 0);
            headsets.push_back(fd);
            QCOMPARE(::send(fd, upgrade.constData(), upgrade.size(), MSG_NOSIGNAL), ssize_t(upgrade.size()));
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        HalfHead newcomer(started.port, "127.0.0.1", true);
        QVERIFY(newcomer.sent());
        QTRY_VERIFY(newcomer.isClosed());
        for (const int fd : headsets) {
            QByteArray answer;
            QTRY_VERIFY([&] {
                char buffer[512];
                ssize_t got;
                while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                    answer.append(buffer, got);
                return answer.contains("\r\n\r\n") || got == 0;
            }());
            QVERIFY2(answer.startsWith("HTTP/1.1 101"), answer.constData());
        }
    }

    // At the connection limit with every address holding one place, a
    // session under way outlives older silent sockets: they make room first.
    void placeUnderWayOutlivesSilentOnesAtTheLimit()
    {
        constexpr int kLimit = 4;
        m_server->setMaxConnections(kLimit);
        const quint16 port = m_server->listeningPort();
        RawPeer headset(port, "127.0.0.1");
        QVERIFY(headset.upgraded());
        std::vector<std::unique_ptr<HalfHead>> silent;
        for (int i = 0; i < 2 * kLimit; ++i) {
            const QByteArray source = "127.0.1." + QByteArray::number(i + 1);
            silent.push_back(std::make_unique<HalfHead>(port, source.constData(), true));
            QVERIFY(silent.back()->sent());
            QTRY_COMPARE(m_server->connectionCount(), std::min(i + 2, kLimit));
            if (i + 2 > kLimit)
                QTRY_VERIFY(silent[size_t(i + 1 - kLimit)]->isClosed());
        }
        headset.sendText(kAuthFrame);
        QVERIFY(headset.waitForTexts(1));
        QVERIFY(headset.texts.last().contains(QStringLiteral("authAck")));
    }

    // At the connection limit half heads held from one address never push out
    // a headset that has just upgraded, from another address or the same:
    // the address holding the most places gives up its oldest.
    void halfHeadsAtTheLimitLeaveTheHeadset_data()
    {
        QTest::addColumn<QByteArray>("holder");
        QTest::newRow("another address") << QByteArray("127.0.0.2");
        QTest::newRow("the same address") << QByteArray("127.0.0.1");
    }
    void halfHeadsAtTheLimitLeaveTheHeadset()
    {
        QFETCH(QByteArray, holder);
        constexpr int kLimit = 6;
        m_server->setMaxConnections(kLimit);
        const quint16 port = m_server->listeningPort();
        std::vector<std::unique_ptr<HalfHead>> held;
        for (int i = 0; i < kLimit - 1; ++i) {
            held.push_back(std::make_unique<HalfHead>(port, i % 2 ? "127.0.0.3" : holder.constData()));
            QVERIFY(held.back()->sent());
            QTRY_COMPARE(m_server->connectionCount(), i + 1);
        }
        AgentClient *headset = connectAgent();
        QVERIFY(headset->isConnected());
        QCOMPARE(m_server->connectionCount(), kLimit);
        // More half heads while the headset has not yet sent its auth: each
        // closes one of the holder's (a silent one first, one not yet read).
        auto holderClosed = [&] {
            int closed = 0;
            for (size_t i = 0; i < held.size(); ++i)
                closed += (i < kLimit - 1 && i % 2) ? 0 : int(held[i]->isClosed());
            return closed;
        };
        for (int i = 0; i < 3; ++i) {
            held.push_back(std::make_unique<HalfHead>(port, holder.constData()));
            QVERIFY(held.back()->sent());
            QTRY_COMPARE(holderClosed(), i + 1);
        }
        headset->auth(kToken, QStringLiteral("quest"));
        QCOMPARE(headset->take()["type"].toString(), QStringLiteral("authAck"));
        QVERIFY(headset->isConnected());
        QVERIFY(!held[1]->isClosed() && !held[3]->isClosed());
    }

    // A device on a headset's address opening a half head every 10 ms never
    // takes the place of a headset whose head comes 250 ms after it
    // connected (Wi-Fi): a head cut short goes before a silent newcomer.
    void halfHeadDeviceLeavesTheHeadset()
    {
        m_server->setMaxPlacesPerAddress(16);
        const quint16 port = m_server->listeningPort();
        std::atomic<bool> stop{false};
        std::thread device([port, &stop] {
            std::vector<std::unique_ptr<HalfHead>> held;
            while (!stop && held.size() < 1000) {
                held.push_back(std::make_unique<HalfHead>(port, "127.0.0.1"));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        auto joined = qScopeGuard([&] {
            stop = true;
            device.join();
        });
        // Those closed for room are held a moment before they are cut.
        QTRY_VERIFY(m_server->connectionCount() >= 16);
        for (int i = 0; i < 3; ++i) {
            RawPeer headset(port, "127.0.0.1", 0, {}, 250);
            QVERIFY2(headset.upgraded(), qPrintable(QStringLiteral("try %1").arg(i)));
            headset.sendText(kAuthFrame);
            QVERIFY(headset.waitForTexts(1));
            QVERIFY(headset.texts.last().contains(QStringLiteral("authAck")));
        }
    }

    // Loops on a headset's address (half as many again as its places) that
    // each hold a silent socket and connect again the moment it is cut come
    // back at the pace of the hold,
    // not the server's: a headset whose head comes 150 ms after it connected
    // keeps its place among them.
    void reconnectingLoopsLeaveTheHeadset()
    {
        constexpr int kPlaces = 8;
        m_server->setMaxPlacesPerAddress(kPlaces);
        const quint16 port = m_server->listeningPort();
        std::atomic<bool> stop{false};
        std::atomic<int> connects{0};
        std::thread device([&] {
            std::vector<std::unique_ptr<HalfHead>> loops(kPlaces * 3 / 2);
            while (!stop) {
                for (auto &loop : loops) {
                    if (!loop || loop->isClosed()) {
                        loop = std::make_unique<HalfHead>(port, "127.0.0.1", true);
                        ++connects;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        auto joined = qScopeGuard([&] {
            stop = true;
            device.join();
        });
        QTRY_VERIFY(connects > 3 * kPlaces);
        for (int i = 0; i < 3; ++i) {
            RawPeer headset(port, "127.0.0.1", 0, {}, 150);
            QVERIFY2(headset.upgraded(), qPrintable(QStringLiteral("try %1, %2 connects").arg(i).arg(connects)));
            headset.sendText(kAuthFrame);
            QVERIFY(headset.waitForTexts(1));
            QVERIFY(headset.texts.last().contains(QStringLiteral("authAck")));
        }
    }

    // The shipped times on the server's own clock, moved on by hand: a
    // silent headset is pinged after 30 s, let go after 90 s, and at the
    // limit one silent 60 s makes room for a newcomer.
    void shippedTimesHold()
    {
        const std::unique_ptr<DeviceAgentConnections> server = serverOnThisThread();
        DeviceAgentConnections &connections = *server;
        connections.setMaxConnections(2);
        const DeviceAgentConnections::StartResult started = connections.start();
        QVERIFY(!started.error);
        auto authed = [&](const char *id) { return authedRawPeer(started.port, id); };
        std::unique_ptr<RawPeer> headset = authed("quest-1");
        QVERIFY(headset);
        // The answer to a message comes after any ping queued before it.
        connections.advanceClock(29500);
        connections.checkPeers();
        headset->sendText(R"({"type":"sync"})");
        QVERIFY(headset->waitForTexts(2));
        QCOMPARE(headset->pings, 0);
        connections.advanceClock(30500);
        connections.checkPeers();
        QVERIFY(headset->waitForPings(1));
        // Heard last 30.5 s ago, at its message; its pings go unanswered.
        connections.advanceClock(59000);
        connections.checkPeers();
        QCOMPARE(connections.connectionCount(), 1);
        connections.advanceClock(1000);
        connections.checkPeers();
        QCOMPARE(connections.connectionCount(), 0);
        QVERIFY(headset->waitClosed());

        std::unique_ptr<RawPeer> first = authed("quest-2");
        std::unique_ptr<RawPeer> second = authed("quest-3");
        QVERIFY(first && second);
        connections.advanceClock(59500);
        RawPeer early(started.port);
        QVERIFY(!early.upgraded());
        connections.advanceClock(1000);
        RawPeer late(started.port);
        QVERIFY(late.upgraded());
        QCOMPARE(connections.connectionCount(), 2);
    }

    // What an older session sent before its ping went is no answer to it,
    // even when it was read in the same millisecond as the ask (here the
    // clock is set back to make that so): a silent older one is replaced.
    void bytesBeforeTheAskAreNoSignOfLife()
    {
        const std::unique_ptr<DeviceAgentConnections> server = serverOnThisThread();
        DeviceAgentConnections &connections = *server;
        const DeviceAgentConnections::StartResult started = connections.start();
        QVERIFY(!started.error);
        std::unique_ptr<RawPeer> older = authedRawPeer(started.port, "quest-7");
        QVERIFY(older);
        connections.advanceClock(-1000);
        std::unique_ptr<RawPeer> newcomer = authedRawPeer(started.port, "quest-7");
        QVERIFY(newcomer);
        QVERIFY2(newcomer->texts.last().contains(QStringLiteral("authAck")), qPrintable(newcomer->texts.last()));
        QVERIFY(older->waitClosed());
    }

    // The wall clock stepped forward 5 s and back 1 h under the server, in a
    // process of its own with the monotonic clock left alone: a headset that
    // answers its pings stays, a dead one is let go and one without auth
    // closed at their times.
    void wallClockStepsMoveNoTimeRule()
    {
        const QString faketime = QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");
        if (!QFile::exists(faketime))
            QSKIP("needs Debian's faketime package");
        QTemporaryDir folder;
        const QString stamp = folder.filePath(QStringLiteral("faketime"));
        auto setWallClock = [&](const QByteArray &offset) {
            QFile file(stamp);
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(offset + '\n') > 0;
        };
        QVERIFY(setWallClock("+0"));
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DEVICE_AGENT_CLOCK_PROBE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("LD_PRELOAD"), faketime);
        environment.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), stamp);
        environment.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        // The sanitizers' runtime asks to come first among preloads.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
        probe.setProcessEnvironment(environment);
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(probe.waitForStarted());
        auto end = qScopeGuard([&] {
            probe.kill();
            probe.waitForFinished();
        });
        QTRY_VERIFY_WITH_TIMEOUT(probe.canReadLine(), 10000);
        const auto port = quint16(probe.readLine().trimmed().toUInt());
        QVERIFY(port != 0);
        auto authedRaw = [&](const char *id) { return authedRawPeer(port, id); };
        auto stillServed = [](AgentClient *client) {
            client->send({{QStringLiteral("type"), QStringLiteral("sync")}});
            return client->take()["code"].toString() == QStringLiteral("UNSUPPORTED_TYPE");
        };
        AgentClient live;
        live.open(port);
        QVERIFY(live.waitConnected());
        live.auth(kToken, QStringLiteral("live"));
        QCOMPARE(live.take()["type"].toString(), QStringLiteral("authAck"));

        std::unique_ptr<RawPeer> dead = authedRaw("dead");
        QVERIFY(dead);
        QVERIFY(setWallClock("+5"));
        QVERIFY(dead->waitClosed());
        QVERIFY(stillServed(&live));

        std::unique_ptr<RawPeer> deadAgain = authedRaw("dead-again");
        // It answers its pings: only the auth deadline ends it.
        AgentClient withoutAuth;
        withoutAuth.open(port);
        QVERIFY(deadAgain && withoutAuth.waitConnected());
        QVERIFY(setWallClock("-3600"));
        QVERIFY(withoutAuth.waitDisconnected(3000));
        QVERIFY(deadAgain->waitClosed(3000));
        QVERIFY(stillServed(&live));
    }

    // At the connection limit the authenticated session silent longest,
    // longer than every place before auth has been held, makes room; its end
    // line says why. Headsets heard from lately stay.
    void limitMakesRoomFromTheLongestSilentSession()
    {
        DeviceAgentSettings settings;
        settings.token = kToken;
        settings.port = 0;
        // Before the server, which writes its stop line as it goes.
        QStringList lines;
        DeviceAgentConnections connections(settings, QHostAddress::LocalHost, QStringLiteral("/agent"),
                                           std::make_shared<DeviceSlotOutbox>(), [] {});
        connections.setLog([&lines](const QString &line) { lines << line; });
        connections.setMaxConnections(3);
        connections.setSilentSessionTime(300);
        const DeviceAgentConnections::StartResult started = connections.start();
        QVERIFY(!started.error);
        std::vector<std::unique_ptr<RawPeer>> headsets;
        // Ids of their own: a second session of one id would replace the first.
        auto authAs = [](int id) {
            return QByteArray(R"({"type":"auth","token":"rotate-it","agentId":"quest-)") + QByteArray::number(id) + "\"}";
        };
        for (int i = 0; i < 3; ++i) {
            headsets.push_back(std::make_unique<RawPeer>(started.port));
            QVERIFY(headsets.back()->upgraded());
            headsets.back()->sendText(authAs(i));
            QVERIFY(headsets.back()->waitForTexts(1));
        }
        // The first stays silent; the others send an event every 100 ms.
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 500) {
            headsets[1]->sendText(R"({"type":"event"})");
            headsets[2]->sendText(R"({"type":"event"})");
            QTest::qWait(100);
        }
        headsets[1]->sendText(R"({"type":"event"})");
        headsets[2]->sendText(R"({"type":"event"})");
        RawPeer newcomer(started.port);
        QVERIFY(newcomer.upgraded());
        newcomer.sendText(authAs(3));
        QVERIFY(newcomer.waitForTexts(1));
        QVERIFY(newcomer.texts.last().contains(QStringLiteral("authAck")));
        QVERIFY(headsets[0]->waitClosed());
        QTRY_VERIFY(!lines.filter(QStringLiteral("authenticated, ended: closed by the server: room at the limit of 3 "
                                                 "connections, silent for")).isEmpty());
        QCOMPARE(connections.connectionCount(), 3);
        // Headsets heard from within the silent-session time are not taken.
        connections.setSilentSessionTime(60000);
        RawPeer refused(started.port);
        QVERIFY(!refused.upgraded());
        QCOMPARE(connections.connectionCount(), 3);
    }

    // Every connection that ends writes a line saying who ended it and why:
    // our rules, the peer, or Qt itself (its read time-out: 5 s).
    void connectionEndsAreLogged_data()
    {
        QTest::addColumn<int>("ending");
        QTest::addColumn<QString>("line");
        QTest::newRow("the peer's close") << 0 << QStringLiteral("ended: closed by the peer (1000 \"bye\")");
        QTest::newRow("the peer gone") << 1 << QStringLiteral("ended: the peer dropped the connection");
        QTest::newRow("our rule") << 2 << QStringLiteral("ended: closed by the server: a frame without a mask");
        QTest::newRow("Qt's read time-out")
            << 3 << QStringLiteral("ended: closed by Qt (1001 \"Timeout when reading data from socket.\")");
    }
    void connectionEndsAreLogged()
    {
        QFETCH(int, ending);
        QFETCH(QString, line);
        testsupport::capturedLines().clear();
        testsupport::startCapturingConsole();
        auto stop = qScopeGuard([] { testsupport::stopCapturingConsole(); });
        auto peer = std::make_unique<RawPeer>(m_server->listeningPort());
        QVERIFY(peer->upgraded());
        peer->sendText(kAuthFrame);
        QVERIFY(peer->waitForTexts(1));
        if (ending == 0) {
            QByteArray close("\x03\xe8" "bye", 5);
            peer->write(maskedFrame(close, 0x8));
        } else if (ending == 1) {
            peer.reset();
        } else if (ending == 2) {
            peer->write(unmaskedFrame("{}"));
        } else {
            // A frame that says 100 bytes and brings 10.
            peer->write(maskedFrame(QByteArray(100, 'x')).left(16));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!testsupport::capturedLines().filter(line).isEmpty(), 10000);
        const QString written = testsupport::capturedLines().filter(line).first();
        QVERIFY2(written.contains(QStringLiteral(", authenticated,")), qPrintable(written));
        QVERIFY2(written.contains(QStringLiteral("(flood)")), qPrintable(written));
    }

    // A flood of ends writes a few lines, not one each; an authenticated
    // headset's end still has its line.
    void connectionEndLinesAreFew()
    {
        testsupport::capturedLines().clear();
        testsupport::startCapturingConsole();
        auto stop = qScopeGuard([] { testsupport::stopCapturingConsole(); });
        for (int i = 0; i < 30; ++i)
            QVERIFY(httpExchange("GET / HTTP/1.1\r\nHost: x\r\n\r\n").startsWith("HTTP/1.1 404"));
        AgentClient *headset = authedAgent(QStringLiteral("quest"));
        headset->socket().close();
        // Lines come in the order they were written: the headset's is last.
        QTRY_VERIFY(!testsupport::capturedLines().filter(QStringLiteral("(quest), authenticated, ended")).isEmpty());
        const QStringList ends = testsupport::capturedLines().filter(QStringLiteral("answered 404"));
        QVERIFY2(ends.size() > 0 && ends.size() <= DeviceAgentConnections::kEndLinesOfOthers,
                 qPrintable(QString::number(ends.size())));
    }

    // Qt answers pings itself: pongs nobody reads count as unread answers,
    // and pings far faster than a headset's end the connection, read or not.
    void pingFloodsAreClosed_data()
    {
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<bool>("reading");
        QTest::newRow("unread, before auth") << false << false;
        QTest::newRow("unread, after auth") << true << false;
        QTest::newRow("read, after auth") << true << true;
    }
    void pingFloodsAreClosed()
    {
        QFETCH(bool, authenticated);
        QFETCH(bool, reading);
        m_server->setAuthDeadline(60000); // the pongs end it, not the time
        AgentClient *healthy = authedAgent(QStringLiteral("healthy"));
        if (reading) {
            AgentClient *pinger = authedAgent(QStringLiteral("pinger"));
            QVERIFY(QTest::qWaitFor([&] {
                for (int i = 0; i < 200 && pinger->isConnected(); ++i)
                    pinger->socket().ping(QByteArray(125, 'p'));
                return !pinger->isConnected();
            }, 30000));
        } else {
            QVERIFY(floodWithoutReading(m_server->listeningPort(), maskedFrame(QByteArray(125, 'p'), 0x9),
                                        256LL * 1024 * 1024,
                                        authenticated ? kAuthFrame : QByteArray()));
        }
        QTRY_COMPARE(m_server->connectionCount(), 1);
        QVERIFY(report(healthy, json(R"({"number":1})")));
    }

    // A client frame without a mask closes the connection (1002) before Qt
    // hands that frame on: its auth is never answered. Masked frames, split
    // anywhere or behind a large payload, are read as before.
    void unmaskedFramesClose_data()
    {
        const QByteArray hello = "{\"type\":\"hello\"}";
        const QByteArray large = "{\"type\":\"hello\",\"pad\":\"" + QByteArray(60000, 'p') + "\"}";
        const QByteArray paddedAuth = "{\"type\":\"auth\",\"token\":\"rotate-it\",\"pad\":\"" + QByteArray(200, 'p') + "\"}";
        // `before` is answered `answers` times, then `frames` follow; both
        // are written `piece` bytes at a time (0: in one write).
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("answers");
        QTest::addColumn<QByteArray>("frames");
        QTest::addColumn<int>("piece");
        QTest::addColumn<bool>("closes");
        QTest::newRow("unmasked first") << QByteArray() << 0 << unmaskedFrame(kAuthFrame) << 0 << true;
        QTest::newRow("after masked frames") << maskedFrame(hello) + maskedFrame(hello) + maskedFrame(hello, 0x2) << 3
                                             << unmaskedFrame(kAuthFrame) << 0 << true;
        QTest::newRow("in one write behind masked frames")
            << QByteArray() << 0 << maskedFrame(hello) + maskedFrame(hello, 0x9) + unmaskedFrame(kAuthFrame) << 0
            << true;
        QTest::newRow("header split byte by byte") << maskedFrame(hello) << 1 << unmaskedFrame(kAuthFrame) << 1
                                                   << true;
        QTest::newRow("long header split byte by byte")
            << maskedFrame(hello) << 1 << unmaskedFrame(paddedAuth).left(8) << 1 << true;
        QTest::newRow("behind a large payload, one write")
            << QByteArray() << 0 << maskedFrame(large) + unmaskedFrame(kAuthFrame) << 0 << true;
        QTest::newRow("behind a large payload") << maskedFrame(large) << 1 << unmaskedFrame(kAuthFrame) << 0 << true;
        QTest::newRow("behind a large payload, in pieces")
            << maskedFrame(large) << 1 << unmaskedFrame(kAuthFrame) << 4093 << true;
        QTest::newRow("large masked payload then masked auth")
            << maskedFrame(large) << 1 << maskedFrame(kAuthFrame) << 0 << false;
        QTest::newRow("masked split byte by byte") << QByteArray() << 0 << maskedFrame(paddedAuth) << 1 << false;
    }
    void unmaskedFramesClose()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, answers);
        QFETCH(QByteArray, frames);
        QFETCH(int, piece);
        QFETCH(bool, closes);
        RawPeer peer(m_server->listeningPort());
        QVERIFY(peer.upgraded());
        auto writeInPieces = [&](const QByteArray &bytes) {
            const qsizetype step = piece > 0 ? piece : std::max<qsizetype>(bytes.size(), 1);
            for (qsizetype at = 0; at < bytes.size(); at += step) {
                peer.write(bytes.mid(at, step));
                // A turn of the server's thread, so that each piece is read apart.
                m_server->connectionCount();
            }
        };
        writeInPieces(before);
        QVERIFY(peer.waitForTexts(answers));
        writeInPieces(frames);
        if (closes) {
            QVERIFY(peer.waitClosed());
            peer.waitForTexts(0, 0);
            for (const QString &text : std::as_const(peer.texts))
                QVERIFY2(!text.contains(QStringLiteral("authAck")), qPrintable(text));
            QCOMPARE(peer.closeCode, std::optional<int>(1002));
            QTRY_COMPARE(m_server->connectionCount(), 0);
        } else {
            QVERIFY(peer.waitForTexts(answers + 1));
            QVERIFY2(peer.texts.last().contains(QStringLiteral("authAck")), qPrintable(peer.texts.last()));
            // Still in step: the next frame is read and answered.
            peer.sendText("{\"type\":\"hello\"}");
            QVERIFY(peer.waitForTexts(answers + 2));
            QVERIFY(peer.texts.last().contains(QStringLiteral("UNSUPPORTED_TYPE")));
            QCOMPARE(peer.closeCode, std::nullopt);
        }
    }

    // Frames that come in the same write as the request head are read from
    // where the head ends.
    void framesWithTheHead_data()
    {
        QTest::addColumn<QByteArray>("withHead");
        QTest::addColumn<bool>("closes");
        QTest::newRow("masked") << maskedFrame("{\"type\":\"hello\"}") << false;
        QTest::newRow("unmasked") << unmaskedFrame("{\"type\":\"hello\"}") << true;
    }
    void framesWithTheHead()
    {
        QFETCH(QByteArray, withHead);
        QFETCH(bool, closes);
        RawPeer peer(m_server->listeningPort(), "127.0.0.1", 0, withHead);
        QVERIFY(peer.upgraded());
        if (closes) {
            QVERIFY(peer.waitClosed());
            peer.waitForTexts(0, 0);
            QCOMPARE(peer.closeCode, std::optional<int>(1002));
            return;
        }
        peer.sendText(kAuthFrame);
        QVERIFY(QTest::qWaitFor([&] {
            return peer.waitForTexts(1, 0) && peer.texts.last().contains(QStringLiteral("authAck"));
        }, 5000));
        QCOMPARE(peer.closeCode, std::nullopt);
    }

    void requestIdEchoIsBounded_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("echoed");
        QTest::newRow("128") << 128 << true;
        QTest::newRow("129") << 129 << false;
        QTest::newRow("60000") << 60000 << false;
    }
    void requestIdEchoIsBounded()
    {
        QFETCH(int, length);
        QFETCH(bool, echoed);
        AgentClient *client = connectAgent();
        const QString id(length, u'i');
        client->send({{QStringLiteral("type"), QStringLiteral("telemetry")}, {QStringLiteral("requestId"), id}});
        const QJsonObject answer = client->take();
        QCOMPARE(answer["code"].toString(), QStringLiteral("AUTH_REQUIRED"));
        QCOMPARE(answer.contains(QStringLiteral("requestId")), echoed);
        if (echoed)
            QCOMPARE(answer["requestId"].toString(), id);
    }

    // After a few wrong tokens an address is slowed down: one try per delay,
    // and what it sends meanwhile is dropped; the right token still gets in.
    void failedAuthsAreThrottledPerAddress()
    {
        m_server->setAuthRetryDelay(300);
        m_server->setAuthDeadline(60000); // only the failed try behind the brake closes
        AgentClient *guesser = connectAgent();
        // Within the budget of messages before auth.
        for (int i = 0; i < 10; ++i)
            guesser->auth(QStringLiteral("guess-%1").arg(i), QStringLiteral("g"));
        QVERIFY(guesser->waitForMessages(DeviceAgentServer::kFreeAuthFailures));
        // One more comes after the delay, then the connection closes; the
        // rest of the burst was dropped.
        QVERIFY(guesser->waitDisconnected());
        QCOMPARE(guesser->raw.size(), DeviceAgentServer::kFreeAuthFailures + 1);
        for (const QString &raw : std::as_const(guesser->raw))
            QVERIFY(raw.contains(QStringLiteral("AUTH_FAILED")));

        // Another connection of the same address waits too, and gets in.
        AgentClient *headset = connectAgent();
        headset->auth(kToken, QStringLiteral("quest"));
        QCOMPARE(headset->take(3000)["type"].toString(), QStringLiteral("authAck"));
        // A success forgives the address: wrong tries are answered again,
        // at once and on a connection that stays.
        AgentClient *again = connectAgent();
        for (int i = 0; i < 3; ++i)
            again->auth(QStringLiteral("again-%1").arg(i), QStringLiteral("g"));
        QVERIFY(again->waitForMessages(3, 200));
        QVERIFY(again->isConnected());
    }

    // Failed auths are remembered for the newest addresses; while the table
    // is full every address not known good also waits its turn in one line,
    // so a guesser with more addresses than the table holds, one pushed out
    // of it among them, gets no free guesses.
    void fullTableOfGuessersBrakesEveryAddress()
    {
        m_server->setAuthRetryDelay(1000); // a turn of the line: 100 ms
        m_server->setAuthDeadline(60000);
        m_server->setMaxAuthFailureAddresses(2);
        const quint16 port = m_server->listeningPort();
        RawPeer pushedOut(port, "127.0.0.2"), kept(port, "127.0.0.3"), newcomer(port, "127.0.0.4");
        QVERIFY(pushedOut.upgraded() && kept.upgraded() && newcomer.upgraded());
        for (int i = 0; i < DeviceAgentServer::kFreeAuthFailures; ++i)
            pushedOut.sendText(kWrongAuth);
        QVERIFY(pushedOut.waitForTexts(DeviceAgentServer::kFreeAuthFailures));
        kept.sendText(kWrongAuth);
        QVERIFY(kept.waitForTexts(1)); // the table is full
        // A burst of guesses gets one answer and the rest drop.
        auto burst = [](RawPeer &peer) {
            const int before = int(peer.texts.size());
            for (int i = 0; i < 3; ++i)
                peer.sendText(kWrongAuth);
            return peer.waitForTexts(before + 1) ? before : -1;
        };
        // The one guess a connection had behind the brake is answered, then
        // it closes; a new connection of the address with the token gets in.
        auto answersThenToken = [port](RawPeer &peer, int before, const char *source) {
            QStringList codes;
            if (before < 0 || !peer.waitClosed())
                return codes;
            for (qsizetype i = before; i < peer.texts.size(); ++i)
                codes << QJsonDocument::fromJson(peer.texts[i].toUtf8()).object()[QLatin1String("code")].toString();
            RawPeer next(port, source);
            next.sendText(kAuthFrame);
            if (next.waitForTexts(1))
                codes << QJsonDocument::fromJson(next.texts[0].toUtf8()).object()[QLatin1String("type")].toString();
            return codes;
        };
        const int newcomerBefore = burst(newcomer); // pushes the oldest address out
        const int pushedOutBefore = burst(pushedOut);
        const QStringList oneGuessThenIn{QStringLiteral("AUTH_FAILED"), QStringLiteral("authAck")};
        QCOMPARE(answersThenToken(newcomer, newcomerBefore, "127.0.0.4"), oneGuessThenIn);
        QCOMPARE(answersThenToken(pushedOut, pushedOutBefore, "127.0.0.2"), oneGuessThenIn);
    }

    // The brake's lines move on only for answered tries: rounds of connect,
    // wrong token and leave before the answer leave the next try where it
    // was, on the shared line (table full) and on a braked address.
    void droppedTriesGiveTheirTurnBack_data()
    {
        QTest::addColumn<bool>("tableFull");
        QTest::newRow("shared line, a fresh address") << true;
        QTest::newRow("braked address") << false;
    }
    void droppedTriesGiveTheirTurnBack()
    {
        QFETCH(bool, tableFull);
        constexpr int kRounds = 100;
        m_server->setAuthRetryDelay(tableFull ? 1000 : 300); // turns: 100 ms shared, 300 ms braked
        m_server->setAuthDeadline(60000);
        if (tableFull)
            m_server->setMaxAuthFailureAddresses(2);
        const quint16 port = m_server->listeningPort();
        {
            RawPeer first(port, "127.0.0.2"), second(port, "127.0.0.3");
            for (int i = 0; i < DeviceAgentServer::kFreeAuthFailures; ++i)
                first.sendText(kWrongAuth);
            QVERIFY(first.waitForTexts(DeviceAgentServer::kFreeAuthFailures));
            second.sendText(kWrongAuth);
            QVERIFY(second.waitForTexts(1));
        }
        // Each round's try is taken in before its connection goes: the answer
        // to the message after it says so (or the try's own, when its turn
        // had come).
        const char *dropper = tableFull ? "127.0.0.3" : "127.0.0.2";
        for (int i = 0; i < kRounds; ++i) {
            RawPeer round(port, dropper);
            QVERIFY(round.upgraded());
            round.sendText(kWrongAuth);
            round.sendText("{\"type\":\"x\"}");
            QVERIFY(round.waitForTexts(1));
        }
        QTRY_COMPARE(m_server->connectionCount(), 0);
        // Old turns would put this try 10-30 s out.
        RawPeer next(port, tableFull ? "127.0.0.9" : "127.0.0.2");
        next.sendText(kAuthFrame);
        QVERIFY(next.waitForTexts(1, 3000));
        QCOMPARE(QJsonDocument::fromJson(next.texts[0].toUtf8()).object()[QLatin1String("type")].toString(),
                 QStringLiteral("authAck"));
    }

    // Behind the brake a connection waits with one try for its deadline plus
    // one retry delay at most; the one whose try comes up is answered, then
    // closed, and those whose turn would come later are closed unanswered.
    void brakedConnectionsEndByDeadlinePlusADelay()
    {
        constexpr int kDeadlineMs = 300;
        constexpr int kDelayMs = 1000;
        m_server->setAuthDeadline(kDeadlineMs);
        m_server->setAuthRetryDelay(kDelayMs);
        const quint16 port = m_server->listeningPort();
        RawPeer guesser(port, "127.0.0.2");
        for (int i = 0; i < DeviceAgentServer::kFreeAuthFailures; ++i)
            guesser.sendText(kWrongAuth);
        QVERIFY(guesser.waitForTexts(DeviceAgentServer::kFreeAuthFailures));
        std::vector<std::unique_ptr<RawPeer>> waiting;
        for (int i = 0; i < 6; ++i) {
            waiting.push_back(std::make_unique<RawPeer>(port, "127.0.0.2"));
            QVERIFY(waiting.back()->upgraded());
            waiting.back()->sendText(kWrongAuth);
        }
        // Queued one behind the other, the last would wait six delays.
        QVERIFY(QTest::qWaitFor([&] {
            return std::all_of(waiting.cbegin(), waiting.cend(), [](const auto &peer) { return peer->waitClosed(0); });
        }, kDeadlineMs + kDelayMs + 1000));
        int answered = 0;
        for (const auto &peer : waiting) {
            peer->waitForTexts(0, 0);
            for (const QString &text : std::as_const(peer->texts))
                QVERIFY(text.contains(QStringLiteral("AUTH_FAILED")));
            QVERIFY(peer->texts.size() <= 1);
            answered += int(peer->texts.size());
        }
        QCOMPARE(answered, 1);
        QVERIFY(guesser.waitClosed(0));
    }

    void settingsFile()
    {
        QFile::remove(DeviceAgentSettings::filePath());
        QString error;
        DeviceAgentSettings loaded = DeviceAgentSettings::load(&error);
        QCOMPARE(error, QString());
        QVERIFY(loaded.token.isEmpty() && loaded.packageName.isEmpty());
        QCOMPARE(loaded.port, quint16(8765));
        // The venue finds the file to fill in, readable by the user alone.
        QFile file(DeviceAgentSettings::filePath());
        QVERIFY(file.exists());
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());

        DeviceAgentSettings venue;
        venue.token = kToken;
        venue.packageName = QStringLiteral("com.holvane.arena");
        QVERIFY(venue.save(&error));
        loaded = DeviceAgentSettings::load(&error);
        QCOMPARE(loaded.token, kToken);
        QCOMPARE(loaded.packageName, QStringLiteral("com.holvane.arena"));

        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{ not json");
        file.close();
        loaded = DeviceAgentSettings::load(&error);
        QVERIFY(!error.isEmpty());
        QVERIFY(loaded.token.isEmpty());
    }

    // What the venue writes into the settings file while the launcher runs
    // (as an editor does, in place) is taken without a restart: the token
    // for the next auth, the game for the next launch, the port for the
    // listening socket while the sessions stay. A half-written file leaves
    // the last good values in use and is named in the day log.
    void settingsWrittenWhileRunningAreTaken()
    {
        testsupport::DayLogFolder dayLog;
        auto write = [](const QByteArray &bytes) {
            QFile file(DeviceAgentSettings::filePath());
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
        };
        auto settingsText = [](const QString &token, quint16 port) {
            return QStringLiteral("{\"token\": \"%1\", \"packageName\": \"com.venue.game\", \"port\": %2}")
                .arg(token)
                .arg(port)
                .toUtf8();
        };
        QFile::remove(DeviceAgentSettings::filePath());
        DeviceAgentSettings first = DeviceAgentSettings::load();
        first.port = freeFixedPort();
        QVERIFY(first.save());
        DeviceAgentServer server(DeviceAgentSettings::load(), QStringLiteral("127.0.0.1"));
        server.followSettingsFile();
        QCOMPARE(server.start(), std::nullopt);
        QSignalSpy changed(&server, &DeviceAgentServer::monitorChanged);

        AgentClient headset;
        headset.open(first.port);
        QVERIFY(headset.waitConnected());
        headset.auth(kToken, QStringLiteral("quest-1"));
        QCOMPARE(headset.take()["code"].toString(), QStringLiteral("AUTH_FAILED"));
        QTRY_VERIFY(server.refusesTokens() && server.tokenIsEmpty());
        QCOMPARE(changed.count(), 1);

        QVERIFY(write(settingsText(kToken, first.port)));
        QVERIFY(changed.wait(5000));
        QVERIFY(!server.refusesTokens());
        headset.auth(kToken, QStringLiteral("quest-1"));
        QCOMPARE(headset.take()["type"].toString(), QStringLiteral("authAck"));
        QCOMPARE(launch(&server).count, 1);
        const QJsonObject command = headset.take();
        QCOMPARE(command["payload"]["package"].toString(), QStringLiteral("com.venue.game"));

        QVERIFY(write("{\"token\": \"half-writ"));
        QTRY_COMPARE_WITH_TIMEOUT(dayLog.lines().filter("the settings read before stay in use").size(), 1, 5000);
        AgentClient second;
        second.open(first.port);
        QVERIFY(second.waitConnected());
        second.auth(kToken, QStringLiteral("quest-2"));
        QCOMPARE(second.take()["type"].toString(), QStringLiteral("authAck"));

        const quint16 moved = freeFixedPort();
        QVERIFY(write(settingsText(kToken, moved)));
        QVERIFY(changed.wait(5000));
        QCOMPARE(server.listeningPort(), moved);
        QVERIFY(server.isRunning());
        AgentClient third;
        third.open(moved);
        QVERIFY(third.waitConnected());
        third.auth(kToken, QStringLiteral("quest-3"));
        QCOMPARE(third.take()["type"].toString(), QStringLiteral("authAck"));
        QCOMPARE(launch(&server).count, 3);
        QCOMPARE(dayLog.lines().filter("the settings read before stay in use").size(), 1);
        QCOMPARE(dayLog.lines().filter(kToken), QStringList());
    }

    // The devices page's road: register, start, watch, launch, unregister.
    void actionsOnTheProcessServer()
    {
        DeviceAgentSettings venue;
        venue.token = kToken;
        venue.packageName = QStringLiteral("com.holvane.arena");
        venue.port = freeFixedPort();
        QVERIFY(venue.save());

        QObject page;
        QList<DeviceInfoStruct> table;
        int tables = 0;
        setDeviceAgenHandler(&page, QVAppState::instance()->headsetsCount(), [&](const QList<DeviceInfoStruct> &t) {
            table = t;
            ++tables;
        });
        QTRY_COMPARE(tables, 1);
        QCOMPARE(table.size(), 16); // the default headsetsCount
        QVERIFY(!isDeviceMonitorActive());

        std::optional<bool> started;
        startDeviceMonitor(&page, [&](std::optional<DeviceMonitorFailure> failure) { started = !failure; });
        QTRY_VERIFY(started.has_value());
        QVERIFY(*started);
        QVERIFY(isDeviceMonitorActive());
        QCOMPARE(DeviceAgentServer::instance()->listeningPort(), venue.port);

        AgentClient agent;
        agent.open(venue.port);
        QVERIFY(agent.waitConnected());
        agent.auth(kToken, QStringLiteral("quest-16"));
        QCOMPARE(agent.take()["type"].toString(), QStringLiteral("authAck"));
        agent.telemetry(json(R"({"number":16})"));
        QTRY_VERIFY(table.size() == 16 && table[15].hasData());

        std::optional<std::optional<QString>> launched;
        launchDeviceApp(&page, [&](std::optional<QString> error) { launched = error; });
        QTRY_VERIFY(launched.has_value());
        QCOMPARE(*launched, std::nullopt);
        QCOMPARE(agent.take()["type"].toString(), QStringLiteral("launch"));

        setDeviceAgenHandler(&page, QVAppState::instance()->headsetsCount(), {});
        const int seen = tables;
        agent.telemetry(json(R"({"number":15})"));
        agent.send({{QStringLiteral("type"), QStringLiteral("sync")}});
        QCOMPARE(agent.take()["code"].toString(), QStringLiteral("UNSUPPORTED_TYPE"));
        // Another page's table with that report came the same queued way:
        // nothing for the first page was on its way behind it.
        QObject other;
        QList<DeviceInfoStruct> otherTable;
        setDeviceAgenHandler(&other, QVAppState::instance()->headsetsCount(),
                             [&](const QList<DeviceInfoStruct> &t) { otherTable = t; });
        QTRY_VERIFY(otherTable.size() == 16 && otherTable[14].hasData());
        setDeviceAgenHandler(&other, QVAppState::instance()->headsetsCount(), {});
        QCOMPARE(tables, seen);
    }

    void load256Agents()
    {
        constexpr int kAgents = 256;
        constexpr int kReports = 100;
        m_server->setMaxPlacesPerAddress(kAgents); // they all come from one address
        watch(m_server, kAgents);
        m_emits = 0;

        QList<AgentClient *> agents;
        for (int i = 0; i < kAgents; ++i) {
            auto *agent = new AgentClient(m_clients);
            agent->open(m_server->listeningPort());
            agents << agent;
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(agents.cbegin(), agents.cend(), [](AgentClient *a) { return a->isConnected(); }),
                                 20000);
        for (int i = 0; i < kAgents; ++i)
            agents[i]->auth(kToken, QStringLiteral("quest-%1").arg(i + 1));
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(agents.cbegin(), agents.cend(), [](AgentClient *a) { return a->raw.size() == 1; }),
                                 20000);

        // Socket activations while the reports come in. The server hands a
        // table over at most once per period, with all it read meanwhile:
        // tables <= activations + 1, where an unbatched server gives one
        // table per report.
        SocketActivations activations;
        QCoreApplication::instance()->installEventFilter(&activations);
        m_emits = 0;
        QElapsedTimer reports;
        reports.start();
        for (int k = 1; k <= kReports; ++k) {
            for (int i = 0; i < kAgents; ++i) {
                agents[i]->telemetry({{QStringLiteral("number"), i + 1},
                                      {QStringLiteral("battery"), QJsonObject{{QStringLiteral("levelPct"), k}}}});
            }
        }
        auto allLatest = [this] {
            if (m_table.size() != kAgents)
                return false;
            for (int i = 0; i < kAgents; ++i) {
                if (!m_table[i].hasData() || m_table[i].battery() != kReports)
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(allLatest(), 60000);
        const qint64 reportsMs = reports.elapsed();
        QCoreApplication::instance()->removeEventFilter(&activations);
        QVERIFY2(m_emits >= 1 && m_emits <= activations.count + 1,
                 qPrintable(QStringLiteral("%1 tables after %2 socket activations for %3 reports")
                                .arg(m_emits)
                                .arg(activations.count)
                                .arg(kAgents * kReports)));
        for (int i = 0; i < kAgents; ++i)
            QCOMPARE(m_table[i].title(), QStringLiteral("quest-%1").arg(i + 1));

        QElapsedTimer fanOut;
        fanOut.start();
        QCOMPARE(launch(m_server).count, kAgents);
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(agents.cbegin(), agents.cend(), [](AgentClient *a) { return a->raw.size() >= 2; }),
                                 20000);
        const qint64 fanOutMs = fanOut.elapsed();

        // A round trip per agent: anything sent before it has arrived.
        for (AgentClient *agent : std::as_const(agents))
            agent->send({{QStringLiteral("type"), QStringLiteral("sync")}});
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(agents.cbegin(), agents.cend(), [](AgentClient *a) { return a->raw.size() >= 3; }),
                                 20000);
        QSet<QString> requestIds;
        for (AgentClient *agent : std::as_const(agents)) {
            QCOMPARE(agent->raw.size(), 3);
            const QJsonObject launch = QJsonDocument::fromJson(agent->raw[1].toUtf8()).object();
            QCOMPARE(launch["type"].toString(), QStringLiteral("launch"));
            requestIds << launch["requestId"].toString();
        }
        QCOMPARE(requestIds.size(), kAgents);
        qInfo("%d agents x %d reports: %lld ms; launch fan-out to %d agents: %lld ms", kAgents, kReports,
              reportsMs, kAgents, fanOutMs);
    }
};

// The server alone, with the tests' short limits, for a test that runs it
// under a stepped wall clock: it prints its port and serves until killed.
int runClockProbe(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::unique_ptr<DeviceAgentConnections> connections = serverOnThisThread();
    connections->setSilenceLimits(200, 1500);
    connections->setAuthDeadline(500);
    const DeviceAgentConnections::StartResult started = connections->start();
    if (started.error)
        return 1;
    std::printf("%u\n", unsigned(started.port));
    std::fflush(stdout);
    return app.exec();
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("DEVICE_AGENT_CLOCK_PROBE"))
        return runClockProbe(argc, argv);
    QCoreApplication app(argc, argv);
    TestDeviceAgent test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_device_agent.moc"
