#pragma once
// Who holds a place on the headset server before auth: the handshakes under
// way and the sessions without auth, counted per address, and which place
// makes room when a newcomer comes to a full address or a full server.
#include "launcher/custom_code/device_agent_server/agent_session.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QHostAddress;
class QTcpSocket;

class ConnectionAdmission
{
public:
    // Connections in all (well above 256 headsets). Before its auth one
    // address holds a few places (handshakes and sessions without auth
    // together): a newcomer beyond them takes the place of that address's
    // oldest. At the limit the address holding the most places without auth
    // gives up its oldest one.
    static constexpr int kMaxConnections = 512;
    static constexpr int kMaxPlacesPerAddress = 8;

    // `sessions` are the server's, read when counting; `closeSession` closes
    // one of them to make room.
    ConnectionAdmission(const std::vector<std::unique_ptr<AgentSession>> &sessions,
                        std::function<void(AgentSession *)> closeSession);

    void setMaxConnections(int count) { m_maxConnections = count; }
    void setMaxPlacesPerAddress(int count) { m_maxPlacesPerAddress = count; }
    // Open connections: handshakes under way and sessions not closing.
    int connectionCount();
    // Room for a newcomer from `address`; false when it is refused.
    bool makeRoomForConnection(const QString &address);
    void addHandshake(QTcpSocket *socket, const QString &address);
    // A handshake that has sent something: it is not closed to make room
    // while silent ones (idle or aborted) are held.
    static void markSpoke(QTcpSocket *socket);
    // The handshake an upgraded socket of `address` and `port` grew from,
    // taken off the list: its TCP socket and its arrival (a fresh arrival
    // and no socket when none is held).
    struct Upgraded
    {
        QTcpSocket *socket = nullptr;
        qint64 arrival = 0;
    };
    Upgraded takeHandshake(const QHostAddress &address, quint16 port);

private:
    void forgetClosedHandshakes();
    int placesOf(const QString &address) const;
    bool closeOldestPlaceOf(const QString &address);

    const std::vector<std::unique_ptr<AgentSession>> &m_sessions;
    std::function<void(AgentSession *)> m_closeSession;
    int m_maxConnections = kMaxConnections;
    int m_maxPlacesPerAddress = kMaxPlacesPerAddress;
    qint64 m_arrivals = 0;
    // Accepted sockets that are no session yet, oldest first.
    struct Handshake
    {
        QPointer<QTcpSocket> socket;
        QString address;
        qint64 arrival = 0;
    };
    QList<Handshake> m_handshakes;
    qint64 m_lastLimitLineMs = 0;
};
