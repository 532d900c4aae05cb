#pragma once
// A headset agent for the tests: a real QWebSocket client that keeps every
// message the launcher sends it.
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QWebSocket>

class AgentClient : public QObject
{
    Q_OBJECT
public:
    explicit AgentClient(QObject *parent = nullptr);

    void open(quint16 port, const QString &path = QStringLiteral("/agent"));
    bool waitConnected(int timeoutMs = 5000);
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    void send(const QJsonObject &message);
    void sendText(const QString &text);
    void sendBinary(const QByteArray &data);
    void auth(const QString &token, const QString &agentId, const QString &requestId = {});
    void telemetry(const QJsonObject &payload);

    // Waits until at least `count` messages in total have arrived.
    bool waitForMessages(int count, int timeoutMs = 5000);
    // The next message not yet taken, waiting for it when needed; an empty
    // object when none came.
    QJsonObject take(int timeoutMs = 5000);
    QString takeRaw(int timeoutMs = 5000);
    bool waitDisconnected(int timeoutMs = 5000);

    QStringList raw;
    int taken = 0;
    QWebSocket &socket() { return m_socket; }

private:
    QWebSocket m_socket;
};
