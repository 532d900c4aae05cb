/*
 * Keeps one headset session's liveness on the server's steady clock: heard() stamps and counts
 * incoming bytes, isGoneAfterSilence pings a quiet peer and says when to let it go, and
 * askForSignOfLife pings once per window and snapshots the heard count that answeredSignOfLife
 * compares against. endReason and endName build the text for the line a session's end writes.
 */
#include "launcher/custom_code/device_agent_server/agent_session.h"

#include "launcher/custom_code/device_agent_server/client_frame_check.h"

#include <QWebSocket>

// Last heard starts at the upgrade, so a new session counts as just heard from.
AgentSession::AgentSession(QWebSocket *socket, const HeadsetClock &clock)
    : socket(socket)
    , connectedMs(clock.nowMs())
    , lastCheckMs(connectedMs)
    , m_clock(&clock)
    , m_lastHeardMs(connectedMs)
{
}

void AgentSession::ping()
{
    m_lastPingMs = m_clock->nowMs();
    socket->ping();
    // Our own frame, not a pong (an empty ping is a 2-byte frame).
    ownBytes += 2;
}

bool AgentSession::isGoneAfterSilence(int pingAfterMs, int letGoAfterMs)
{
    const qint64 now = m_clock->nowMs();
    const qint64 silent = now - m_lastHeardMs;
    if (silent > letGoAfterMs)
        return true;
    // Both gaps must reach pingAfterMs, so with 5000 a silent peer gets at most one ping per 5 s.
    if (silent >= pingAfterMs && now - m_lastPingMs >= pingAfterMs)
        ping();
    return false;
}

qint64 AgentSession::askForSignOfLife(int withinMs)
{
    const qint64 now = m_clock->nowMs();
    // An ask inside the window sends no new ping and returns the first ask's time.
    if (!m_signOfLifeAskedMs || now - *m_signOfLifeAskedMs >= withinMs) {
        m_signOfLifeAskedMs = now;
        m_heardCountAtAsk = m_heardCount;
        ping();
    }
    return *m_signOfLifeAskedMs;
}

// Our rules, the peer's close frame, or else Qt's own close (a read time-out,
// a message too big) or the connection dropped under it.
QString AgentSession::endReason() const
{
    if (isClosing)
        return QStringLiteral("closed by the server: ")
            + (closeReason.isEmpty() ? QStringLiteral("the server stops") : closeReason);
    const QString code = QStringLiteral("%1 \"%2\"").arg(int(socket->closeCode())).arg(socket->closeReason());
    // The peer's close frame is checked before the close code, which it also sets.
    if (frameCheck && frameCheck->sawClose())
        return QStringLiteral("closed by the peer (%1)").arg(code);
    if (socket->closeCode() != QWebSocketProtocol::CloseCodeNormal || !socket->closeReason().isEmpty())
        return QStringLiteral("closed by Qt (%1)").arg(code);
    if (socket->error() != QAbstractSocket::UnknownSocketError
        && socket->error() != QAbstractSocket::RemoteHostClosedError)
        return QStringLiteral("socket error: ") + socket->errorString();
    return QStringLiteral("the peer dropped the connection");
}

QString AgentSession::endName() const
{
    return agentId ? QStringLiteral("%1 (%2)").arg(fallbackId, *agentId) : fallbackId;
}
