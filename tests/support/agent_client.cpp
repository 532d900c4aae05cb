/*
 * Drives a WebSocket connection to the launcher from a test. open() connects to a loopback URL,
 * and the send helpers write compact JSON text frames. Every text frame that arrives is appended
 * to raw in arrival order. The take functions read raw through the taken cursor, so each message
 * is handed out once. The wait functions run the event loop with QTest::qWaitFor until their
 * condition holds or the timeout passes.
 */
#include "tests/support/agent_client.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

AgentClient::AgentClient(QObject *parent) : QObject(parent)
{
    // Only text frames are recorded; binary frames from the server never reach raw.
    connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) { raw << text; });
}

void AgentClient::open(quint16 port, const QString &path)
{
    m_socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(port).arg(path)));
}

bool AgentClient::waitConnected(int timeoutMs)
{
    return QTest::qWaitFor([this] { return isConnected(); }, timeoutMs);
}

void AgentClient::send(const QJsonObject &message)
{
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void AgentClient::sendText(const QString &text)
{
    m_socket.sendTextMessage(text);
}

void AgentClient::sendBinary(const QByteArray &data)
{
    m_socket.sendBinaryMessage(data);
}

void AgentClient::auth(const QString &token, const QString &agentId, const QString &requestId)
{
    QJsonObject message{{QStringLiteral("type"), QStringLiteral("auth")}, {QStringLiteral("token"), token}};
    // A null agentId leaves the field out, while an empty but non-null one is sent as "".
    if (!agentId.isNull())
        message.insert(QStringLiteral("agentId"), agentId);
    if (!requestId.isEmpty())
        message.insert(QStringLiteral("requestId"), requestId);
    send(message);
}

void AgentClient::telemetry(const QJsonObject &payload)
{
    send({{QStringLiteral("type"), QStringLiteral("telemetry")}, {QStringLiteral("payload"), payload}});
}

bool AgentClient::waitForMessages(int count, int timeoutMs)
{
    return QTest::qWaitFor([this, count] { return raw.size() >= count; }, timeoutMs);
}

QString AgentClient::takeRaw(int timeoutMs)
{
    // With taken at 2 this waits for a third message; on timeout taken stays put, so a later call
    // can still return that message.
    if (!waitForMessages(taken + 1, timeoutMs))
        return {};
    return raw.at(taken++);
}

QJsonObject AgentClient::take(int timeoutMs)
{
    return QJsonDocument::fromJson(takeRaw(timeoutMs).toUtf8()).object();
}

bool AgentClient::waitDisconnected(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; },
                           timeoutMs);
}
