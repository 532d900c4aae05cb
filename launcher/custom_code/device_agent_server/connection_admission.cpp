#include "launcher/custom_code/device_agent_server/connection_admission.h"

#include <QDebug>
#include <QHash>
#include <QHostAddress>
#include <QTcpSocket>
#include <algorithm>

namespace {

constexpr const char *kSpokeProperty = "agentSpoke";

} // namespace

ConnectionAdmission::ConnectionAdmission(const std::vector<std::unique_ptr<AgentSession>> &sessions,
                                         std::function<void(AgentSession *)> closeSession)
    : m_sessions(sessions)
    , m_closeSession(std::move(closeSession))
{
}

void ConnectionAdmission::markSpoke(QTcpSocket *socket)
{
    socket->setProperty(kSpokeProperty, true);
}

void ConnectionAdmission::addHandshake(QTcpSocket *socket, const QString &address)
{
    m_handshakes.append({socket, address, ++m_arrivals});
}

ConnectionAdmission::Upgraded ConnectionAdmission::takeHandshake(const QHostAddress &address, quint16 port)
{
    for (qsizetype i = 0; i < m_handshakes.size(); ++i) {
        QTcpSocket *tcp = m_handshakes[i].socket;
        if (tcp && tcp->peerPort() == port && tcp->peerAddress() == address) {
            const Upgraded upgraded{tcp, m_handshakes[i].arrival};
            m_handshakes.removeAt(i);
            return upgraded;
        }
    }
    return {nullptr, ++m_arrivals};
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
        return !held->isAuthenticated && !held->isClosing && held->address == address;
    });
    return int(handshakes + sessions);
}

// The address's silent handshake (idle, or aborted by its peer and not yet
// seen to be) goes first, else its oldest place without auth: handshakes
// and sessions by arrival, so a session that has just upgraded outlasts the
// handshakes held before it.
bool ConnectionAdmission::closeOldestPlaceOf(const QString &address)
{
    qsizetype handshake = -1;
    for (qsizetype i = 0; i < m_handshakes.size() && handshake < 0; ++i) {
        if (m_handshakes[i].address == address && !m_handshakes[i].socket->property(kSpokeProperty).toBool())
            handshake = i;
    }
    AgentSession *session = nullptr;
    if (handshake < 0) {
        for (qsizetype i = 0; i < m_handshakes.size() && handshake < 0; ++i) {
            if (m_handshakes[i].address == address)
                handshake = i;
        }
        for (const auto &held : m_sessions) {
            if (!held->isAuthenticated && !held->isClosing && held->address == address
                && (!session || held->arrival < session->arrival))
                session = held.get();
        }
        if (session && handshake >= 0 && m_handshakes[handshake].arrival < session->arrival)
            session = nullptr;
    }
    if (session) {
        m_closeSession(session);
        return true;
    }
    if (handshake < 0)
        return false;
    QTcpSocket *socket = m_handshakes.takeAt(handshake).socket;
    socket->abort();
    return true;
}

// Room for a newcomer from `address`: beyond its places before auth it
// takes its own oldest; at the limit the address holding the most places
// without auth (the oldest one on a tie) gives one up. False when every
// connection is a headset.
bool ConnectionAdmission::makeRoomForConnection(const QString &address)
{
    forgetClosedHandshakes();
    if (placesOf(address) >= m_maxPlacesPerAddress && closeOldestPlaceOf(address))
        return true;
    if (connectionCount() < m_maxConnections)
        return true;
    if (agent_server::lineDue(m_lastLimitLineMs))
        qWarning().noquote()
            << QStringLiteral("Headset server: %1 connections; the address holding most without auth gives one up")
                   .arg(m_maxConnections);
    struct Holding
    {
        int places = 0;
        qint64 oldest = 0;
    };
    QHash<QString, Holding> holdings;
    auto hold = [&](const QString &held, qint64 arrival) {
        Holding &holding = holdings[held];
        holding.oldest = holding.places == 0 ? arrival : std::min(holding.oldest, arrival);
        ++holding.places;
    };
    for (const Handshake &held : std::as_const(m_handshakes))
        hold(held.address, held.arrival);
    for (const auto &held : m_sessions) {
        if (!held->isAuthenticated && !held->isClosing)
            hold(held->address, held->arrival);
    }
    const QString *most = nullptr;
    Holding best;
    for (auto it = holdings.cbegin(); it != holdings.cend(); ++it) {
        if (!most || it->places > best.places || (it->places == best.places && it->oldest < best.oldest)) {
            most = &it.key();
            best = *it;
        }
    }
    return most && closeOldestPlaceOf(*most);
}
