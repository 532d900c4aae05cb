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

// A place makes progress by steps: silent, its request head arriving, its
// upgrade done. The one that goes first is the one with the fewest steps,
// the oldest among equals. A newcomer from a full address takes the place
// of one of that address's own, never of a young one that has spoken: it
// is refused instead.
class ConnectionAdmission
{
public:
    // Connections in all (well above 256 headsets). Places before auth one
    // address holds (handshakes and sessions without auth together): room
    // for the headsets behind one router coming back at once, and for a
    // Wi-Fi headset's silent first 0.2 s while a device of its address
    // reconnects 500 times a second (128 places last it 0.25 s). At the
    // limit the address holding the most places gives one up.
    static constexpr int kMaxConnections = 512;
    static constexpr int kMaxPlacesPerAddress = 128;
    // A place that has spoken is young this long from its accept (a
    // headset needs well under a second to authenticate on Wi-Fi).
    static constexpr int kYoungPlaceMs = 2000;

    struct Callbacks
    {
        // Closes a session or a handshake to make room, with the reason.
        std::function<void(AgentSession *, const QString &reason)> closeSession;
        std::function<void(QTcpSocket *, const QString &reason)> closeHandshake;
        // Whether a handshake that looks silent has bytes waiting unread.
        std::function<bool(QTcpSocket *)> headArrived;
    };
    // `sessions` are the server's, read when counting.
    ConnectionAdmission(const std::vector<std::unique_ptr<AgentSession>> &sessions, Callbacks callbacks);

    void setMaxConnections(int count) { m_maxConnections = count; }
    void setMaxPlacesPerAddress(int count) { m_maxPlacesPerAddress = count; }
    // Open connections: handshakes under way and sessions not closing.
    int connectionCount();
    // Room for a newcomer from `address`; false with the reason when it is
    // refused.
    bool makeRoomForConnection(const QString &address, QString *refusal);
    void addHandshake(QTcpSocket *socket, const QString &address);
    bool holdsHandshake(const QTcpSocket *socket) const;
    // A handshake that has sent something.
    void markSpoke(const QTcpSocket *socket);
    // The handshake an upgraded socket of `address` and `port` grew from,
    // taken off the list: its TCP socket, its arrival and when it was
    // accepted (a fresh arrival, now and no socket when none is held).
    struct Upgraded
    {
        QTcpSocket *socket = nullptr;
        qint64 arrival = 0;
        qint64 acceptedMs = 0;
    };
    Upgraded takeHandshake(const QHostAddress &address, quint16 port);

private:
    void forgetClosedHandshakes();
    int placesOf(const QString &address) const;
    bool closeWeakestPlace(const std::function<bool(const QString &)> &ofAddress, bool spareYoung,
                           const QString &reason);

    const std::vector<std::unique_ptr<AgentSession>> &m_sessions;
    Callbacks m_callbacks;
    int m_maxConnections = kMaxConnections;
    int m_maxPlacesPerAddress = kMaxPlacesPerAddress;
    qint64 m_arrivals = 0;
    // Accepted sockets that are no session yet, oldest first.
    struct Handshake
    {
        QPointer<QTcpSocket> socket;
        QString address;
        qint64 arrival = 0;
        qint64 acceptedMs = 0;
        bool spoke = false;
    };
    QList<Handshake> m_handshakes;
    qint64 m_lastLimitLineMs = 0;
};
