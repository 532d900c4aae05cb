#pragma once
// One headset's WebSocket connection on the server thread: what the
// admission, the guessing brake and the server read of it, and its liveness
// (when it was last heard from, the pings that ask it for a sign of life,
// the line its end writes), all on the server's steady clock.
#include "launcher/backend/schema/structs/device_info_struct.h"
#include "launcher/custom_code/device_agent_server/headset_clock.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <optional>

class AgentSession;
class ClientFrameCheck;
class QWebSocket;

// A try waiting behind the brake.
struct WaitingAuth
{
    QJsonObject message;
    std::optional<QString> requestId;
    // Made while the failure table was full: it needs a turn of the line.
    bool needsLineTurn = false;
};

// An auth under an id a live older session holds, waiting for that one's
// answer to a ping.
struct IdClaim
{
    QString agentId;
    std::optional<QString> requestId;
    AgentSession *older = nullptr;
    // When the older one was pinged for its answer.
    qint64 askedMs = 0;
};

class AgentSession
{
public:
    AgentSession(QWebSocket *socket, const HeadsetClock &clock);

    const HeadsetClock &clock() const { return *m_clock; }
    // Any bytes from the peer, a pong among them.
    void heard()
    {
        m_lastHeardMs = m_clock->nowMs();
        ++m_heardCount;
    }
    qint64 lastHeardMs() const { return m_lastHeardMs; }
    qint64 silentMs() const { return m_clock->nowMs() - m_lastHeardMs; }
    qint64 connectedForMs() const { return m_clock->nowMs() - connectedMs; }
    // Pings it when silent for `pingAfterMs` and not pinged for as long;
    // true when it has been silent past `letGoAfterMs` (pings unanswered).
    bool isGoneAfterSilence(int pingAfterMs, int letGoAfterMs);
    // A ping it must answer: the first ask since `withinMs` pings it, later
    // ones wait for the same answer. Gives when that ping went.
    qint64 askForSignOfLife(int withinMs);
    // Whether bytes came after that ping went: counted, not timed, as bytes
    // read in the same millisecond as the ask came before it.
    bool answeredSignOfLife() const { return m_signOfLifeAskedMs && m_heardCount > m_heardCountAtAsk; }
    // Who ended it and why, for the line its end writes.
    QString endReason() const;
    // Its peer, with the id it authenticated under.
    QString endName() const;

    QWebSocket *socket = nullptr;
    // Reads the headers of the frames the peer sends (on the TCP socket).
    QPointer<ClientFrameCheck> frameCheck;
    QString fallbackId;
    QString address;
    qint64 arrival = 0;
    // When its TCP connection was accepted, and when it upgraded.
    qint64 acceptedMs = 0;
    qint64 connectedMs = 0;
    int messagesBeforeAuth = 0;
    // Tries with a wrong token it was answered for.
    int wrongTokens = 0;
    // Bytes of the frames we queued (and what the handshake left queued)
    // and bytes the socket wrote: the rest of what it queued is pongs.
    qint64 ownBytes = 0;
    qint64 writtenBytes = 0;
    qint64 pongBytesAtCheck = 0;
    qint64 lastCheckMs = 0;
    bool isAuthenticated = false;
    bool isClosing = false;
    // Why we closed it, for the line its end writes.
    QString closeReason;
    std::optional<WaitingAuth> waitingAuth;
    std::optional<IdClaim> idClaim;
    std::optional<QString> agentId;
    // The newest report, read into a record at the next hand-over: the
    // ones it replaced before that are never shown.
    bool hasPendingReport = false;
    QJsonValue pendingPayload;
    QDateTime pendingAt;
    // The text of the newest report and of the one last read into
    // `lastRecord`; a headset that repeats itself is neither parsed nor
    // read again. Null for reports too long to keep.
    QString reportText;
    QString recordText;
    DeviceInfoStruct lastRecord;

private:
    void ping();

    const HeadsetClock *m_clock;
    qint64 m_lastHeardMs = 0;
    qint64 m_lastPingMs = 0;
    std::optional<qint64> m_signOfLifeAskedMs;
    quint64 m_heardCount = 0;
    quint64 m_heardCountAtAsk = 0;
};

namespace agent_server {

// A hostile peer can repeat what causes a line; one line per 10 s is enough.
inline bool lineDue(qint64 &lastMs, qint64 now)
{
    if (lastMs != 0 && now - lastMs < 10000)
        return false;
    lastMs = now;
    return true;
}

// Why a connection without auth is closed at its deadline.
inline QString noAuthReason(const AgentSession &session, qint64 deadlineMs)
{
    const QString late = QStringLiteral("no auth within %1 ms").arg(deadlineMs);
    return session.wrongTokens > 0 ? QStringLiteral("a wrong token, then ") + late : late;
}

} // namespace agent_server
