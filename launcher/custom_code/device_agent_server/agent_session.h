#pragma once
// One headset's WebSocket connection on the server thread, as the admission,
// the guessing brake and the session's own rules see it.
#include "launcher/backend/schema/structs/device_info_struct.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <optional>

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

struct AgentSession
{
    QWebSocket *socket = nullptr;
    // Reads the headers of the frames the peer sends (on the TCP socket).
    QPointer<ClientFrameCheck> frameCheck;
    QString fallbackId;
    QString address;
    qint64 arrival = 0;
    // When its TCP connection was accepted, and when it upgraded.
    qint64 acceptedMs = 0;
    // When the peer was last heard from: its accept, a frame, a pong.
    qint64 lastHeardMs = 0;
    qint64 connectedMs = 0;
    int messagesBeforeAuth = 0;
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
};

namespace agent_server {

inline qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A hostile peer can repeat what causes a line; one line per 10 s is enough.
inline bool lineDue(qint64 &lastMs)
{
    const qint64 now = nowMs();
    if (lastMs != 0 && now - lastMs < 10000)
        return false;
    lastMs = now;
    return true;
}

} // namespace agent_server
