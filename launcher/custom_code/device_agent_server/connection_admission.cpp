#include "launcher/custom_code/device_agent_server/connection_admission.h"

#include <QDebug>
#include <QHash>
#include <QHostAddress>
#include <QSet>
#include <QTcpSocket>
#include <algorithm>
#include <utility>

using agent_server::nowMs;

namespace {
// A session holds a place before auth until it authenticates or closes.
bool holdsPlaceBeforeAuth(const AgentSession &session)
{
    return !session.isAuthenticated && !session.isClosing;
}
} // namespace

ConnectionAdmission::ConnectionAdmission(const std::vector<std::unique_ptr<AgentSession>> &sessions,
                                         Callbacks callbacks)
    : m_sessions(sessions)
    , m_callbacks(std::move(callbacks))
{
}

void ConnectionAdmission::addHandshake(QTcpSocket *socket, const QString &address)
{
    m_handshakes.append({socket, address, ++m_arrivals, nowMs(), false});
}

bool ConnectionAdmission::holdsHandshake(const QTcpSocket *socket) const
{
    return std::any_of(m_handshakes.cbegin(), m_handshakes.cend(),
                       [socket](const Handshake &held) { return held.socket == socket; });
}

void ConnectionAdmission::markSpoke(const QTcpSocket *socket)
{
    for (Handshake &held : m_handshakes) {
        if (held.socket == socket)
            held.spoke = true;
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
    return {nullptr, ++m_arrivals, nowMs()};
}

void ConnectionAdmission::forgetClosedHandshakes()
{
    m_handshakes.removeIf([](const Handshake &handshake) {
        return !handshake.socket || handshake.socket->state() == QAbstractSocket::UnconnectedState;
    });
}

int ConnectionAdmission::connectionCount()
{
    forgetClosedHandshakes();
    const auto sessions = std::count_if(m_sessions.cbegin(), m_sessions.cend(),
                                        [](const auto &session) { return !session->isClosing; });
    return int(m_handshakes.size() + sessions);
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

// Of the places of the addresses `ofAddress` takes, the one with the fewest
// steps goes (silent, head arriving, upgraded), the oldest among equals; with
// `spareYoung` never a young one that has spoken. A silent one is looked at
// before it goes: in a burst of accepts no head has been read yet. False
// when no place may go.
bool ConnectionAdmission::closeWeakestPlace(const std::function<bool(const QString &)> &ofAddress,
                                            bool spareYoung, const QString &reason)
{
    const qint64 now = nowMs();
    for (;;) {
        qsizetype handshake = -1;
        AgentSession *session = nullptr;
        std::pair<int, qint64> weakest;
        auto weaker = [&](int steps, qint64 arrival, qint64 acceptedMs) {
            if (spareYoung && steps > 0 && now - acceptedMs < kYoungPlaceMs)
                return false;
            if ((handshake >= 0 || session) && std::pair(steps, arrival) >= weakest)
                return false;
            weakest = {steps, arrival};
            return true;
        };
        for (qsizetype i = 0; i < m_handshakes.size(); ++i) {
            const Handshake &held = m_handshakes[i];
            if (ofAddress(held.address) && weaker(held.spoke ? 1 : 0, held.arrival, held.acceptedMs)) {
                handshake = i;
                session = nullptr;
            }
        }
        for (const auto &held : m_sessions) {
            if (holdsPlaceBeforeAuth(*held) && ofAddress(held->address)
                && weaker(2, held->arrival, held->acceptedMs)) {
                session = held.get();
                handshake = -1;
            }
        }
        if (session) {
            m_callbacks.closeSession(session, reason);
            return true;
        }
        if (handshake < 0)
            return false;
        Handshake &held = m_handshakes[handshake];
        if (!held.spoke && m_callbacks.headArrived(held.socket)) {
            held.spoke = true;
            continue;
        }
        QTcpSocket *socket = m_handshakes.takeAt(handshake).socket;
        // One its peer closed meanwhile has left room of itself.
        if (socket && socket->state() != QAbstractSocket::UnconnectedState)
            m_callbacks.closeHandshake(socket, reason);
        return true;
    }
}

// Room for a newcomer from `address`: beyond its places before auth it
// takes one of its own address's, or is refused when each of them is young
// and has spoken; at the limit the address holding the most places gives
// one up. Refused too when every connection is a headset.
bool ConnectionAdmission::makeRoomForConnection(const QString &address, QString *refusal)
{
    forgetClosedHandshakes();
    if (placesOf(address) >= m_maxPlacesPerAddress) {
        if (closeWeakestPlace([&](const QString &held) { return held == address; }, true,
                              QStringLiteral("room for a newcomer of its address")))
            return true;
        *refusal = QStringLiteral("its address holds %1 places, each young and under way").arg(m_maxPlacesPerAddress);
        return false;
    }
    if (connectionCount() < m_maxConnections)
        return true;
    if (agent_server::lineDue(m_lastLimitLineMs))
        qWarning().noquote()
            << QStringLiteral("Headset server: %1 connections; the address holding most without auth gives one up")
                   .arg(m_maxConnections);
    QHash<QString, int> holdings;
    for (const Handshake &held : std::as_const(m_handshakes))
        ++holdings[held.address];
    for (const auto &held : m_sessions) {
        if (holdsPlaceBeforeAuth(*held))
            ++holdings[held->address];
    }
    int most = 0;
    for (const int places : std::as_const(holdings))
        most = std::max(most, places);
    if (closeWeakestPlace([&](const QString &held) { return holdings.value(held) == most; }, false,
                          QStringLiteral("room at the limit of %1 connections").arg(m_maxConnections)))
        return true;
    *refusal = QStringLiteral("%1 connections, each a headset").arg(m_maxConnections);
    return false;
}
