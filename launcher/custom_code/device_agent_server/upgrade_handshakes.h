#pragma once
// The headset server's TCP connections before their WebSocket upgrade: each
// is admitted (or refused and held until it is cut), its request head read
// where it lies, and an upgrade handed on with its bytes unread; the others
// are answered or closed, each with its end line.
#include "launcher/custom_code/device_agent_server/connection_admission.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class ConnectionEndLines;
class QTcpSocket;

class UpgradeHandshakes : public QObject
{
    Q_OBJECT
public:
    // `handOn` takes an upgrade, with a frame check on its socket.
    UpgradeHandshakes(ConnectionAdmission &admission, ConnectionEndLines &endLines, const QByteArray &path,
                      std::function<void(QTcpSocket *)> handOn, QObject *parent = nullptr);

    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    // A socket the server accepted.
    void accept(QTcpSocket *socket);
    // Ends a handshake now, or after the hold, with its line.
    void closeHandshake(QTcpSocket *socket, const QString &reason);
    void cutAfterHold(QTcpSocket *socket, const QString &reason);
    // A look at the socket itself, read or not.
    ConnectionAdmission::Head headArrived(QTcpSocket *socket);

private:
    static QString peerId(const QTcpSocket *socket);
    void holdThenCut(QTcpSocket *socket);
    void handshakeEnded(QTcpSocket *socket);
    void readHttpRequest(QTcpSocket *socket);
    void answerHttp(QTcpSocket *socket, int status);

    ConnectionAdmission &m_admission;
    ConnectionEndLines &m_endLines;
    QByteArray m_path;
    std::function<void(QTcpSocket *)> m_handOn;
    int m_timeoutMs = 0;
};
