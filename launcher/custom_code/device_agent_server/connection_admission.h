#pragma once
// Who holds a place on the headset server before auth: the handshakes under
// way and the sessions without auth, counted per address, and which place
// makes room when a newcomer comes to a full address or a full server.
#include "launcher/custom_code/device_agent_server/agent_session.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHostAddress;
class QTcpSocket;

// A place is ranked by what an honest headset does and a bad device does
// not: a headset sends its whole request head within a fraction of a second
// of connecting, and its auth soon after its upgrade. A place late with
// either, or with a head cut short and not completed, is stalled and goes
// first, then one still silent or just begun; one that has kept to time is
// proven and kept: a newcomer from a full address is refused instead. The
// oldest goes first among equals.
class ConnectionAdmission
{
public:
    // Connections in all (well above 256 headsets). Places before auth one
    // address holds (handshakes and sessions without auth together): room
    // for the headsets behind one router coming back at once, and for a
    // Wi-Fi headset's silent first 0.2 s while a device of its address
    // reconnects 500 times a second (128 places last it 0.25 s). At the
    // limit the weakest place goes, of the address holding the most among
    // equals.
    static constexpr int kMaxConnections = 512;
    static constexpr int kMaxPlacesPerAddress = 128;
    // A headset's whole request head comes this soon after its accept (0.2 s
    // on Wi-Fi), and its auth this soon after its upgrade.
    static constexpr int kPromptHeadMs = 500;
    static constexpr int kPromptAuthMs = 500;
    // A connection refused or closed to make room at a full address is cut
    // this long after, unread: a device that connects again the moment it
    // is cut comes back at this pace, not at the server's. Held ones count
    // as connections and are the first cut at the limit.
    static constexpr int kCutHoldMs = 500;
    // A head cut short this long is no headset's: its rest comes in the next
    // segment, a few milliseconds later.
    static constexpr int kStalledHeadMs = 50;
    // An authenticated session silent this long makes room at the limit
    // before a newcomer is refused: longer than any place before auth lives,
    // and than a live headset's quiet between two pings.
    static constexpr int kSilentSessionMs = 60000;

    // What a handshake's socket holds of its request head.
    enum class Head { Silent, Partial, Whole };

    struct Callbacks
    {
        // Closes a session or a handshake to make room, with the reason;
        // with `hold`, it is cut after the hold.
        std::function<void(AgentSession *, const QString &reason, bool hold)> closeSession;
        std::function<void(QTcpSocket *, const QString &reason, bool hold)> closeHandshake;
        // What a handshake's socket holds now, read or not (a burst of
        // accepts leaves heads unread).
        std::function<Head(QTcpSocket *)> headArrived;
    };
    // `sessions` are the server's, read when counting.
    ConnectionAdmission(const std::vector<std::unique_ptr<AgentSession>> &sessions, const HeadsetClock &clock,
                        Callbacks callbacks);

    void setMaxConnections(int count) { m_maxConnections = count; }
    void setMaxPlacesPerAddress(int count) { m_maxPlacesPerAddress = count; }
    void setSilentSessionTime(int milliseconds) { m_silentSessionMs = milliseconds; }
    // Open connections: handshakes under way and sessions not closing.
    int connectionCount();
    // Room for a newcomer from `address`; false with the reason when it is
    // refused.
    bool makeRoomForConnection(const QString &address, QString *refusal);
    void addHandshake(QTcpSocket *socket, const QString &address);
    // A socket refused or closed for room, held until it is cut; false when
    // the limit leaves no room to hold it.
    bool holdUntilCut(QTcpSocket *socket);
    bool holdsHandshake(const QTcpSocket *socket) const;
    // What a handshake has sent of its head so far.
    void noteHead(const QTcpSocket *socket, Head head);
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
    // From the first to go to the last.
    enum class Strength { Stalled, Unproven, Proven };
    struct Handshake
    {
        QPointer<QTcpSocket> socket;
        QString address;
        qint64 arrival = 0;
        qint64 acceptedMs = 0;
        qint64 firstBytesMs = 0;  // 0 while silent
        bool wholeHead = false;
    };
    // A place before auth: a handshake (its index) or a session.
    struct Place
    {
        qsizetype handshake = -1;
        AgentSession *session = nullptr;
        Strength strength = Strength::Stalled;
    };
    static Strength strengthOf(const Handshake &held, qint64 now);
    static Strength strengthOf(const AgentSession &held, qint64 now);
    void forgetClosedHandshakes();
    int placesOf(const QString &address) const;
    std::optional<Place> weakestPlace(const std::function<bool(const QString &)> &ofAddress,
                                      const QHash<QString, int> *holdings);
    void closePlace(const Place &place, const QString &reason, bool hold);
    AgentSession *silentSession(qint64 now) const;

    const std::vector<std::unique_ptr<AgentSession>> &m_sessions;
    const HeadsetClock &m_clock;
    Callbacks m_callbacks;
    int m_maxConnections = kMaxConnections;
    int m_maxPlacesPerAddress = kMaxPlacesPerAddress;
    int m_silentSessionMs = kSilentSessionMs;
    qint64 m_arrivals = 0;
    // Accepted sockets that are no session yet, oldest first.
    QList<Handshake> m_handshakes;
    QList<QPointer<QTcpSocket>> m_heldUntilCut;
    qint64 m_lastLimitLineMs = 0;
};
