#include "launcher/custom_code/device_agent_server/connection_admission.h"

#include <QDebug>
#include <QHash>
#include <QHostAddress>
#include <QSet>
#include <QTcpSocket>
#include <algorithm>
#include <tuple>
#include <utility>

namespace {
// A session holds a place before auth until it authenticates or closes.
bool holdsPlaceBeforeAuth(const AgentSession &session)
{
    return !session.isAuthenticated && !session.isClosing;
}
} // namespace

ConnectionAdmission::ConnectionAdmission(const std::vector<std::unique_ptr<AgentSession>> &sessions,
                                         const HeadsetClock &clock, Callbacks callbacks)
    : m_sessions(sessions)
    , m_clock(clock)
    , m_callbacks(std::move(callbacks))
{
}

void ConnectionAdmission::addHandshake(QTcpSocket *socket, const QString &address)
{
    m_handshakes.append({socket, address, ++m_arrivals, m_clock.nowMs()});
}

bool ConnectionAdmission::holdUntilCut(QTcpSocket *socket)
{
    if (connectionCount() >= m_maxConnections)
        return false;
    m_heldUntilCut.append(socket);
    return true;
}

bool ConnectionAdmission::holdsHandshake(const QTcpSocket *socket) const
{
    return std::any_of(m_handshakes.cbegin(), m_handshakes.cend(),
                       [socket](const Handshake &held) { return held.socket == socket; });
}

void ConnectionAdmission::noteHead(const QTcpSocket *socket, Head head)
{
    if (head == Head::Silent)
        return;
    for (Handshake &held : m_handshakes) {
        if (held.socket != socket)
            continue;
        if (held.firstBytesMs == 0)
            held.firstBytesMs = m_clock.nowMs();
        held.wholeHead = held.wholeHead || head == Head::Whole;
    }
}

ConnectionAdmission::Upgraded ConnectionAdmission::takeHandshake(const QHostAddress &address, quint16 port)
{
    for (qsizetype i = 0; i < m_handshakes.size(); ++i) {
        QTcpSocket *tcp = m_handshakes[i].socket;
        if (tcp && tcp->peerPort() == port && tcp->peerAddress() == address) {
            const Upgraded upgraded{tcp, m_handshakes[i].arrival, m_handshakes[i].acceptedMs};
            m_handshakes.removeAt(i);
            return upgraded;
        }
    }
    return {nullptr, ++m_arrivals, m_clock.nowMs()};
}

void ConnectionAdmission::forgetClosedHandshakes()
{
    m_handshakes.removeIf([](const Handshake &handshake) {
        return !handshake.socket || handshake.socket->state() == QAbstractSocket::UnconnectedState;
    });
    m_heldUntilCut.removeIf([](const QPointer<QTcpSocket> &socket) {
        return !socket || socket->state() == QAbstractSocket::UnconnectedState;
    });
}

int ConnectionAdmission::connectionCount()
{
    forgetClosedHandshakes();
    const auto sessions = std::count_if(m_sessions.cbegin(), m_sessions.cend(),
                                        [](const auto &session) { return !session->isClosing; });
    return int(m_handshakes.size() + m_heldUntilCut.size() + sessions);
}

int ConnectionAdmission::placesOf(const QString &address) const
{
    const auto handshakes = std::count_if(m_handshakes.cbegin(), m_handshakes.cend(),
                                          [&](const Handshake &held) { return held.address == address; });
    const auto sessions = std::count_if(m_sessions.cbegin(), m_sessions.cend(), [&](const auto &held) {
        return holdsPlaceBeforeAuth(*held) && held->address == address;
    });
    return int(handshakes + sessions);
}

// A whole head is upgraded at once: one still held long after is stuck.
ConnectionAdmission::Strength ConnectionAdmission::strengthOf(const Handshake &held, qint64 now)
{
    const qint64 age = now - held.acceptedMs;
    if (held.wholeHead)
        return age < kPromptHeadMs + kPromptAuthMs ? Strength::Proven : Strength::Stalled;
    if (age >= kPromptHeadMs)
        return Strength::Stalled;
    if (held.firstBytesMs != 0 && now - held.firstBytesMs >= kStalledHeadMs)
        return Strength::Stalled;
    return Strength::Unproven;
}

// A session whose try waits behind the brake has sent its auth in time.
ConnectionAdmission::Strength ConnectionAdmission::strengthOf(const AgentSession &held, qint64 now)
{
    if (held.waitingAuth || held.idClaim)
        return Strength::Proven;
    return now - held.connectedMs >= kPromptAuthMs ? Strength::Stalled : Strength::Proven;
}

// Of the places of the addresses `ofAddress` takes, the weakest; among
// equals the one of the address holding the most (by `holdings`), then the
// oldest. A handshake is looked at before it is chosen: in a burst of
// accepts its head may wait unread.
std::optional<ConnectionAdmission::Place>
ConnectionAdmission::weakestPlace(const std::function<bool(const QString &)> &ofAddress,
                                  const QHash<QString, int> *holdings)
{
    const qint64 now = m_clock.nowMs();
    for (;;) {
        std::optional<Place> weakest;
        std::tuple<Strength, int, qint64> weakestRank;
        auto consider = [&](const QString &address, Strength strength, qint64 arrival, const Place &place) {
            const std::tuple rank(strength, holdings ? -holdings->value(address) : 0, arrival);
            if (!weakest || rank < weakestRank) {
                weakest = place;
                weakestRank = rank;
            }
        };
        for (qsizetype i = 0; i < m_handshakes.size(); ++i) {
            const Handshake &held = m_handshakes[i];
            if (ofAddress(held.address)) {
                const Strength strength = strengthOf(held, now);
                consider(held.address, strength, held.arrival, {i, nullptr, strength});
            }
        }
        for (const auto &held : m_sessions) {
            if (holdsPlaceBeforeAuth(*held) && ofAddress(held->address)) {
                const Strength strength = strengthOf(*held, now);
                consider(held->address, strength, held->arrival, {-1, held.get(), strength});
            }
        }
        if (!weakest || weakest->handshake < 0)
            return weakest;
        Handshake &held = m_handshakes[weakest->handshake];
        if (held.wholeHead)
            return weakest;
        const Head seen = m_callbacks.headArrived(held.socket);
        const bool news = (seen != Head::Silent && held.firstBytesMs == 0) || seen == Head::Whole;
        if (!news)
            return weakest;
        noteHead(held.socket, seen);
    }
}

// Held sessions are not counted: only those of a full address, which come
// no faster than its places, are held. A place held leaves room for the
// newcomer only below the limit.
void ConnectionAdmission::closePlace(const Place &place, const QString &reason, bool hold)
{
    hold = hold && connectionCount() < m_maxConnections;
    if (place.session) {
        m_callbacks.closeSession(place.session, reason, hold);
        return;
    }
    QTcpSocket *socket = m_handshakes.takeAt(place.handshake).socket;
    // One its peer closed meanwhile has left room of itself.
    if (socket && socket->state() != QAbstractSocket::UnconnectedState)
        m_callbacks.closeHandshake(socket, reason, hold);
}

// The authenticated session silent longest, when that is longer than the
// silent-session time and than every place before auth has been held.
AgentSession *ConnectionAdmission::silentSession(qint64 now) const
{
    qint64 oldestPlace = 0;
    for (const Handshake &held : m_handshakes)
        oldestPlace = std::max(oldestPlace, now - held.acceptedMs);
    for (const auto &held : m_sessions) {
        if (holdsPlaceBeforeAuth(*held))
            oldestPlace = std::max(oldestPlace, now - held->acceptedMs);
    }
    AgentSession *silent = nullptr;
    qint64 longest = std::max<qint64>(oldestPlace, m_silentSessionMs - 1);
    for (const auto &held : m_sessions) {
        if (held->isAuthenticated && !held->isClosing && now - held->lastHeardMs() > longest) {
            silent = held.get();
            longest = now - held->lastHeardMs();
        }
    }
    return silent;
}

// Room for a newcomer from `address`: beyond its places before auth it
// takes the weakest of its own address's, or is refused when each of them
// has kept to time; at the limit a stalled place goes first (the address
// holding the most places gives one up), then an authenticated session
// silent for long, then any place before auth. Refused when every
// connection is a headset heard from lately.
bool ConnectionAdmission::makeRoomForConnection(const QString &address, QString *refusal)
{
    forgetClosedHandshakes();
    if (placesOf(address) >= m_maxPlacesPerAddress) {
        const std::optional<Place> weakest =
            weakestPlace([&](const QString &held) { return held == address; }, nullptr);
        if (weakest && weakest->strength != Strength::Proven) {
            closePlace(*weakest, QStringLiteral("room for a newcomer of its address"), true);
            return true;
        }
        *refusal = QStringLiteral("its address holds %1 places, each on time").arg(m_maxPlacesPerAddress);
        return false;
    }
    if (connectionCount() < m_maxConnections)
        return true;
    if (agent_server::lineDue(m_lastLimitLineMs, m_clock.nowMs()))
        qWarning().noquote()
            << QStringLiteral("Headset server: %1 connections; the weakest place without auth gives way")
                   .arg(m_maxConnections);
    if (!m_heldUntilCut.isEmpty()) {
        m_heldUntilCut.takeFirst()->abort();
        return true;
    }
    QHash<QString, int> holdings;
    for (const Handshake &held : std::as_const(m_handshakes))
        ++holdings[held.address];
    for (const auto &held : m_sessions) {
        if (holdsPlaceBeforeAuth(*held))
            ++holdings[held->address];
    }
    const QString reason = QStringLiteral("room at the limit of %1 connections").arg(m_maxConnections);
    const std::optional<Place> weakest = weakestPlace([](const QString &) { return true; }, &holdings);
    if (weakest && weakest->strength == Strength::Stalled) {
        closePlace(*weakest, reason, false);
        return true;
    }
    const qint64 now = m_clock.nowMs();
    if (AgentSession *silent = silentSession(now)) {
        m_callbacks.closeSession(silent, reason + QStringLiteral(", silent for %1 s").arg((now - silent->lastHeardMs()) / 1000),
                                 false);
        return true;
    }
    if (weakest) {
        closePlace(*weakest, reason, false);
        return true;
    }
    *refusal = QStringLiteral("%1 connections, each a headset").arg(m_maxConnections);
    return false;
}
