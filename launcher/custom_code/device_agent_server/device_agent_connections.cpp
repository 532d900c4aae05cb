#include "launcher/custom_code/device_agent_server/device_agent_connections.h"

#include "launcher/custom_code/device_agent_server/agent_protocol.h"
#include "launcher/custom_code/device_agent_server/client_frame_check.h"
#include "launcher/custom_code/device_agent_server/connection_end_lines.h"
#include "launcher/custom_code/device_agent_server/upgrade_handshakes.h"

#include <QDateTime>
#include <algorithm>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// Types an authenticated agent may send that need no answer.
bool isIgnoredType(const QString &type)
{
    return type == QLatin1String("ack") || type == QLatin1String("event")
        || type == QLatin1String("pong") || type == QLatin1String("error");
}

// What a server text frame of `payloadBytes` takes on the wire (unmasked).
qint64 textFrameBytes(qint64 payloadBytes)
{
    return payloadBytes + (payloadBytes < 126 ? 2 : payloadBytes < 65536 ? 4 : 10);
}

// Reports longer than this are read every time they come; a headset's usual
// report is a few hundred characters.
constexpr qsizetype kMaxKeptReportLength = 4096;

} // namespace

using agent_server::lineDue;

DeviceAgentConnections::DeviceAgentConnections(const DeviceAgentSettings &settings, const QHostAddress &host,
                                               const QString &path, std::shared_ptr<DeviceSlotOutbox> outbox,
                                               std::function<void()> wake)
    : m_settings(settings)
    , m_host(host)
    , m_path(path.toUtf8())
    , m_webSockets(new QWebSocketServer(QStringLiteral("launcher"), QWebSocketServer::NonSecureMode, this))
    , m_admission(m_sessions, m_clock,
                  {[this](Session *session, const QString &reason, bool hold) {
                       closeSession(session, reason, false, QWebSocketProtocol::CloseCodePolicyViolated,
                                    hold ? ConnectionAdmission::kCutHoldMs : 0);
                   },
                   [this](QTcpSocket *socket, const QString &reason, bool hold) {
                       hold ? m_handshakes->cutAfterHold(socket, reason) : m_handshakes->closeHandshake(socket, reason);
                   },
                   [this](QTcpSocket *socket) { return m_handshakes->headArrived(socket); }})
    , m_brake(new AuthBrake([this](Session *session, const QJsonObject &message,
                                   const std::optional<QString> &requestId) { handleAuth(session, message, requestId); },
                            [this](Session *session, const QString &reason, bool afterWrite) {
                                closeSession(session, reason, afterWrite);
                            },
                            m_clock, this))
    , m_idClaims(m_sessions, m_clock,
                 {[this](Session *session, const QString &agentId, const std::optional<QString> &requestId) {
                      acceptAuth(session, agentId, requestId);
                  },
                  [this](Session *newcomer, const Session &holder, const std::optional<QString> &requestId) {
                      refuseClaim(newcomer, holder, requestId);
                  },
                  [this](const QString &line) { m_endLines->write(line); }})
    , m_outbox(std::move(outbox))
    , m_wake(std::move(wake))
    , m_handOverTimer(new QTimer(this))
    , m_peerCheck(new QTimer(this))
    , m_endLines(new ConnectionEndLines(this))
    , m_handshakes(new UpgradeHandshakes(m_admission, *m_endLines, m_path,
                                         [this](QTcpSocket *socket) { m_webSockets->handleConnection(socket); }, this))
{
    m_brake->setAuthDeadline(kAuthDeadlineMs);
    m_handshakes->setTimeout(m_handshakeTimeoutMs);
    m_webSockets->setHandshakeTimeout(m_handshakeTimeoutMs);
    connect(m_webSockets, &QWebSocketServer::newConnection, this,
            &DeviceAgentConnections::handleUpgradedConnection);
    m_handOverTimer->setObjectName(QStringLiteral("handOver"));
    m_handOverTimer->setSingleShot(true);
    m_steadyClock.start();
    m_handOverClock = [this] { return m_steadyClock.elapsed(); };
    connect(m_handOverTimer, &QTimer::timeout, this, &DeviceAgentConnections::handOver);
    m_peerCheck->setInterval(kPeerCheckMs);
    connect(m_peerCheck, &QTimer::timeout, this, &DeviceAgentConnections::checkPeers);
}

DeviceAgentConnections::~DeviceAgentConnections()
{
    stop();
    for (const auto &session : m_sessions) {
        session->socket->disconnect(this);
        if (session->frameCheck)
            session->frameCheck->disconnect(this);
    }
}

// The sessions go with this object, their ends unwritten: this one line
// says how many the stop ended.
void DeviceAgentConnections::stop()
{
    if (m_stopped || !m_server)
        return;
    m_stopped = true;
    m_server->close();
    m_peerCheck->stop();
    const auto authenticated = std::count_if(m_sessions.cbegin(), m_sessions.cend(),
                                             [](const auto &session) { return session->isAuthenticated; });
    const int handshakes = std::max(0, m_admission.connectionCount() - int(m_sessions.size()));
    m_endLines->write(QStringLiteral("Headset server stops: it ends %1 sessions (%2 authenticated) and %3 handshakes")
              .arg(m_sessions.size())
              .arg(authenticated)
              .arg(handshakes));
}

void DeviceAgentConnections::setAuthDeadline(int milliseconds)
{
    m_brake->setAuthDeadline(milliseconds);
}

int DeviceAgentConnections::connectionCount()
{
    return m_admission.connectionCount();
}

void DeviceAgentConnections::setHandshakeTimeout(int milliseconds)
{
    m_handshakeTimeoutMs = milliseconds;
    m_handshakes->setTimeout(milliseconds);
    m_webSockets->setHandshakeTimeout(milliseconds);
}

DeviceAgentConnections::StartResult DeviceAgentConnections::start()
{
    if (m_server && m_server->isListening())
        return {std::nullopt, false, m_server->serverPort()};
    // One that moved to a port it could not bind keeps its accepted sockets.
    auto *server = m_server ? m_server : new QTcpServer(this);
    // Many headsets come back at once after a network drop.
    server->setListenBacklogSize(512);
    if (!server->listen(m_host, m_settings.port)) {
        const bool portTaken = server->serverError() == QAbstractSocket::AddressInUseError;
        const QString error = portTaken
            ? QStringLiteral("port %1 is already in use by another program").arg(m_settings.port)
            : QStringLiteral("port %1: %2").arg(m_settings.port).arg(server->errorString());
        if (server != m_server)
            delete server;
        return {error, portTaken, 0};
    }
    if (server != m_server) {
        connect(server, &QTcpServer::newConnection, this, &DeviceAgentConnections::acceptConnections);
        connect(server, &QTcpServer::acceptError, this, &DeviceAgentConnections::onAcceptError);
        m_server = server;
    }
    m_peerCheck->start();
    return {std::nullopt, false, server->serverPort()};
}

DeviceAgentConnections::StartResult DeviceAgentConnections::applySettings(const DeviceAgentSettings &settings)
{
    const bool moves = settings.port != m_settings.port;
    m_settings = settings;
    if (!m_server || m_stopped)
        return {};
    if (moves) {
        // Accepted sockets are the server's children: it is closed, not deleted.
        m_server->close();
        return start();
    }
    return {std::nullopt, false, m_server->serverPort()};
}

void DeviceAgentConnections::onAcceptError()
{
    // Qt stops accepting after an accept error (no descriptor left, say);
    // accepting again at once would only fail again, so it waits a little.
    if (lineDue(m_lastAcceptLineMs, m_clock.nowMs()))
        qWarning().noquote() << QStringLiteral("Headset server: accepting failed (%1); trying again in %2 ms")
                                    .arg(m_server->errorString())
                                    .arg(m_acceptPauseMs);
    m_server->pauseAccepting();
    QTimer::singleShot(m_acceptPauseMs, m_server, [server = m_server] { server->resumeAccepting(); });
}

void DeviceAgentConnections::acceptConnections()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection())
        m_handshakes->accept(socket);
}

QString DeviceAgentConnections::buildFallbackAgentId(const QWebSocket *socket)
{
    const QHostAddress address = socket->peerAddress();
    if (address.isNull())
        return QStringLiteral("unknown-host");
    return address.toString() + u':' + QString::number(socket->peerPort());
}

void DeviceAgentConnections::handleUpgradedConnection()
{
    while (QWebSocket *socket = m_webSockets->nextPendingConnection()) {
        socket->setParent(this);
        socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
        socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
        // What a peer sent waits in the kernel, not in our memory: a flood is
        // read a little at a time, and a connection closed for it stops
        // costing at the next turn. Two of the largest messages fit.
        socket->setReadBufferSize(2 * kMaxMessageBytes);
        auto session = std::make_unique<Session>(socket, m_clock);
        session->fallbackId = buildFallbackAgentId(socket);
        session->address = socket->peerAddress().toString();
        // The handshake's answer may still wait to be written.
        session->ownBytes = socket->bytesToWrite();
        // The session keeps the arrival of the socket it grew from.
        const ConnectionAdmission::Upgraded upgraded = m_admission.takeHandshake(socket->peerAddress(), socket->peerPort());
        session->arrival = upgraded.arrival;
        session->acceptedMs = upgraded.acceptedMs;
        ClientFrameCheck *check = upgraded.socket
            ? upgraded.socket->findChild<ClientFrameCheck *>(QString(), Qt::FindDirectChildrenOnly)
            : nullptr;
        Session *raw = session.get();
        m_sessions.push_back(std::move(session));
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, raw](const QString &message) { handleTextMessage(raw, message); });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, raw](const QByteArray &) { handleBinaryMessage(raw); });
        connect(socket, &QWebSocket::disconnected, this, [this, raw] { onSessionClosed(raw); });
        connect(socket, &QWebSocket::bytesWritten, this, [raw](qint64 bytes) { raw->writtenBytes += bytes; });
        if (check) {
            raw->frameCheck = check;
            check->watchAfterUpgrade();
            connect(check, &ClientFrameCheck::failed, this, [this, raw] { onFrameCheckFailed(raw); });
            connect(check, &ClientFrameCheck::bytesArrived, this, [this, raw] {
                raw->heard();
                if (!m_idClaims.isEmpty())
                    m_idClaims.settle();
            });
        }
        if (socket->state() != QAbstractSocket::ConnectedState)
            onSessionClosed(raw);
        else if (!check || check->state() != ClientFrameCheck::State::Reading)
            onFrameCheckFailed(raw);
    }
}

// Runs before Qt hands on the frame that failed: the closing session takes
// no message from here on.
void DeviceAgentConnections::onFrameCheckFailed(Session *session)
{
    if (session->frameCheck && session->frameCheck->state() == ClientFrameCheck::State::Unmasked)
        closeSession(session, QStringLiteral("a frame without a mask"),
                     session->socket->state() == QAbstractSocket::ConnectedState,
                     QWebSocketProtocol::CloseCodeProtocolError);
    else
        closeSession(session, QStringLiteral("its frames could not be followed"));
}

void DeviceAgentConnections::handleBinaryMessage(Session *session)
{
    if (session->isClosing || spendBudgetBeforeAuth(session) || closeWhenNotReading(session))
        return;
    sendError(session, QStringLiteral("INVALID_JSON"),
              QStringLiteral("Only text JSON messages are supported"), std::nullopt);
}

// False while a connection without auth is within its budget of messages.
bool DeviceAgentConnections::spendBudgetBeforeAuth(Session *session)
{
    if (session->isAuthenticated || ++session->messagesBeforeAuth <= kMaxMessagesBeforeAuth)
        return false;
    closeSession(session, QStringLiteral("%1 messages without auth").arg(kMaxMessagesBeforeAuth));
    return true;
}

void DeviceAgentConnections::handleTextMessage(Session *session, const QString &text)
{
    if (session->isClosing || spendBudgetBeforeAuth(session) || closeWhenNotReading(session))
        return;
    // A headset repeats its report while nothing changes: the very text of
    // its newest report needs no parsing to be taken again.
    if (session->isAuthenticated && !session->reportText.isNull() && text == session->reportText) {
        takeReport(session, text, nullptr);
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        sendError(session, QStringLiteral("INVALID_JSON"), QStringLiteral("Malformed JSON"), std::nullopt);
        return;
    }
    const QJsonObject message = document.object();
    const QString type = agent_protocol::textForm(message.value(QLatin1String("type"))).value_or(QString());
    std::optional<QString> requestId = agent_protocol::textForm(message.value(QLatin1String("requestId")));
    // Every answer echoes the id: a long one would make each answer as long.
    if (requestId && requestId->size() > kMaxRequestIdLength)
        requestId.reset();

    if (type == QLatin1String("auth")) {
        m_brake->tryAuth(session, message, requestId);
        return;
    }
    if (!session->isAuthenticated) {
        sendError(session, QStringLiteral("AUTH_REQUIRED"), QStringLiteral("Authenticate first"), requestId);
        return;
    }
    if (type == QLatin1String("telemetry") || type == QLatin1String("status")) {
        const QJsonValue payload = message.value(QLatin1String("payload"));
        takeReport(session, text, &payload);
        return;
    }
    if (isIgnoredType(type))
        return;
    sendError(session, QStringLiteral("UNSUPPORTED_TYPE"), QStringLiteral("Unsupported type: ") + type,
              requestId);
}

void DeviceAgentConnections::handleAuth(Session *session, const QJsonObject &message,
                                        const std::optional<QString> &requestId)
{
    const QString token = agent_protocol::textForm(message.value(QLatin1String("token"))).value_or(QString());
    if (!deviceAgentTokenMatches(m_settings.token, token)) {
        m_brake->recordAuthFailure(session->address);
        ++session->wrongTokens;
        if (m_onTokenRefused)
            m_onTokenRefused();
        sendError(session, QStringLiteral("AUTH_FAILED"), QStringLiteral("Invalid token"), requestId);
        return;
    }
    m_brake->forgetAuthFailures(session->address);
    QString agentId =
        agent_protocol::textForm(message.value(QLatin1String("agentId"))).value_or(QString()).trimmed();
    if (agentId.isEmpty())
        agentId = session->fallbackId;
    // A connection keeps the id of its first accepted auth: one free to
    // change it could take every live headset's card in turn.
    if (session->agentId && *session->agentId != agentId) {
        sendError(session, QStringLiteral("AUTH_FAILED"),
                  QStringLiteral("this connection is agent id %1 until it closes").arg(*session->agentId), requestId);
        return;
    }
    m_idClaims.claim(session, agentId, requestId);
}

void DeviceAgentConnections::acceptAuth(Session *session, const QString &agentId,
                                        const std::optional<QString> &requestId)
{
    session->isAuthenticated = true;
    session->agentId = agentId;
    replaceOlderSessions(session);
    // The id may be the title: a repeated report is read again.
    session->reportText.clear();
    session->recordText.clear();
    sendEnvelope(session, QStringLiteral("authAck"), QStringLiteral("{\"ok\":true}"), requestId);
}

void DeviceAgentConnections::refuseClaim(Session *newcomer, const Session &holder,
                                         const std::optional<QString> &requestId)
{
    sendError(newcomer, QStringLiteral("AUTH_FAILED"), QStringLiteral("agent id in use by ") + holder.fallbackId,
              requestId);
    // Refused, it holds no place: its answer is written, then it goes.
    closeSession(newcomer, QStringLiteral("its agent id is in use by a live headset"), true);
}

// A headset that comes back under its id on a new connection leaves its old
// one behind when that one never said goodbye: the old one goes, and the
// card it filled is the new one's until the new one reports.
void DeviceAgentConnections::replaceOlderSessions(Session *session)
{
    for (const auto &held : m_sessions) {
        Session *older = held.get();
        if (older == session || older->isClosing || !older->isAuthenticated || older->agentId != session->agentId)
            continue;
        m_devices.passOn(*session->agentId, older, session);
        closeSession(older, QStringLiteral("replaced by a new connection (%1), its ping unanswered for %2 ms")
                                .arg(session->fallbackId)
                                .arg(older->silentMs()));
    }
}

// Only the newest report of a session is read into a record, at the next
// hand-over. No `payload` when `text` is the session's newest report again:
// the pending one or the one last read is then that report.
void DeviceAgentConnections::takeReport(Session *session, const QString &text, const QJsonValue *payload)
{
    if (!session->hasPendingReport) {
        session->hasPendingReport = true;
        m_pendingReports.push_back(session);
    }
    if (payload) {
        session->pendingPayload = *payload;
        session->reportText = text.size() <= kMaxKeptReportLength ? text : QString();
    }
    session->pendingAt = batchTime();
    m_hasNews = true;
    scheduleHandOver();
}

void DeviceAgentConnections::readPendingReports()
{
    const std::vector<Session *> pending = std::exchange(m_pendingReports, {});
    for (Session *session : pending) {
        session->hasPendingReport = false;
        DeviceInfoStruct info;
        // A report with the same text as the one last read gives the same
        // record; only the time it came differs.
        if (!session->recordText.isNull() && session->reportText == session->recordText) {
            info = session->lastRecord;
            info.setLastUpdate(session->pendingAt);
        } else {
            info = agent_protocol::deviceInfoFromPayload(session->pendingPayload,
                                                         session->agentId.value_or(session->fallbackId),
                                                         session->pendingAt);
            session->recordText = session->reportText;
            session->lastRecord = session->recordText.isNull() ? DeviceInfoStruct() : info;
        }
        session->pendingPayload = QJsonValue();
        storeReport(session, std::move(info));
    }
}

void DeviceAgentConnections::storeReport(Session *session, DeviceInfoStruct info)
{
    m_devices.store(session->agentId.value_or(session->fallbackId), std::move(info), session);
}

void DeviceAgentConnections::removeDevice(const QString &agentId, const Session *owner)
{
    if (!m_devices.removeIfOwnedBy(agentId, owner))
        return;
    m_hasNews = true;
    scheduleHandOver();
}

QDateTime DeviceAgentConnections::batchTime()
{
    if (!m_batchTime)
        m_batchTime = QDateTime::currentDateTime();
    return *m_batchTime;
}

void DeviceAgentConnections::scheduleHandOver()
{
    if (m_handOverPending)
        return;
    m_handOverPending = true;
    // Right after a quiet spell the table goes at the end of this pass; under
    // a stream of reports once per period, carrying all that came meanwhile.
    // The period runs from when the last one was due: a long pass of reading
    // that made it late does not hold the next one a whole period more.
    const qint64 now = m_handOverClock();
    m_handOverDueMs = m_lastHandOverDueMs ? std::max(now, *m_lastHandOverDueMs + kHandOverMs) : now;
    const qint64 wait = m_handOverDueMs - now;
    m_handOverTimer->start(int(wait));
}

void DeviceAgentConnections::handOver()
{
    // One asked for before it was due (a page opening) starts the period now.
    const qint64 now = m_handOverClock();
    m_lastHandOverDueMs = m_handOverPending ? std::min(m_handOverDueMs, now) : now;
    m_handOverTimer->stop();
    m_handOverPending = false;
    readPendingReports();
    m_batchTime.reset();
    if (!m_hasNews && !m_devices.hasChangedSlots())
        return;
    bool wake = false;
    {
        QMutexLocker lock(&m_outbox->mutex);
        m_devices.takeChangedSlots(m_outbox->changes);
        m_outbox->hasNews = m_outbox->hasNews || m_hasNews;
        wake = !std::exchange(m_outbox->wakePosted, true);
    }
    m_hasNews = false;
    if (wake)
        m_wake();
}

bool DeviceAgentConnections::isLive(const Session *session) const
{
    return std::any_of(m_sessions.cbegin(), m_sessions.cend(),
                       [session](const auto &held) { return held.get() == session; });
}

void DeviceAgentConnections::closeSession(Session *session, const QString &reason, bool afterWrite,
                                          QWebSocketProtocol::CloseCode code, int cutAfterMs)
{
    if (session->isClosing)
        return;
    session->isClosing = true;
    m_brake->dropWaitingAuth(session);
    session->closeReason = reason;
    QWebSocket *socket = session->socket;
    if (afterWrite) {
        // A closing handshake after the answer; a peer that does not read
        // them is cut after the grace.
        QTimer::singleShot(0, socket, [socket, code] { socket->close(code); });
        QTimer::singleShot(kCloseGraceMs, socket, [socket] { socket->abort(); });
        return;
    }
    // Not from inside the socket's own signal: the abort runs on the next turn.
    QTimer::singleShot(cutAfterMs, socket, [socket] { socket->abort(); });
}

void DeviceAgentConnections::onSessionClosed(Session *session)
{
    const auto it = std::find_if(m_sessions.begin(), m_sessions.end(),
                                 [session](const auto &held) { return held.get() == session; });
    if (it == m_sessions.end())
        return;
    // What it sent before it went counts, as if each report had been read
    // as it came.
    readPendingReports();
    std::unique_ptr<Session> closed = std::move(*it);
    m_sessions.erase(it);
    m_brake->dropWaitingAuth(closed.get());
    m_endLines->writeEnd(closed->endName(), closed->isAuthenticated, closed->endReason());
    closed->socket->disconnect(this);
    if (closed->frameCheck)
        closed->frameCheck->disconnect(this);
    closed->socket->deleteLater();
    if (closed->agentId)
        removeDevice(*closed->agentId, closed.get());
    m_idClaims.sessionClosed(closed.get());
}

QString DeviceAgentConnections::nextRequestId()
{
    ++m_requestCounter;
    return QStringLiteral("launch-%1-%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(m_requestCounter);
}

int DeviceAgentConnections::launch(const QString &payloadText)
{
    QList<Session *> selected;
    for (const auto &session : m_sessions) {
        if (session->isAuthenticated)
            selected.append(session.get());
    }
    for (Session *session : std::as_const(selected)) {
        // A connection that ended meanwhile is no longer ours to write to.
        if (isLive(session))
            sendEnvelope(session, QStringLiteral("launch"), payloadText, nextRequestId());
    }
    return int(selected.size());
}

void DeviceAgentConnections::sendEnvelope(Session *session, const QString &type, const QString &payloadText,
                                          const std::optional<QString> &requestId)
{
    sendText(session, agent_protocol::envelope(type, payloadText, requestId, QDateTime::currentMSecsSinceEpoch()));
}

void DeviceAgentConnections::sendError(Session *session, const QString &code, const QString &message,
                                       const std::optional<QString> &requestId)
{
    sendText(session, agent_protocol::error(code, message, requestId, QDateTime::currentMSecsSinceEpoch()));
}

void DeviceAgentConnections::sendText(Session *session, const QString &text)
{
    if (session->isClosing)
        return;
    session->ownBytes += textFrameBytes(session->socket->sendTextMessage(text));
    closeWhenNotReading(session);
}

// A peer that sends without reading would make us hold its answers and the
// pongs for its pings; before its auth it may leave only a few unread.
bool DeviceAgentConnections::closeWhenNotReading(Session *session)
{
    const qint64 limit = session->isAuthenticated ? kMaxUnsentBytes : kMaxUnsentBytesBeforeAuth;
    if (session->socket->bytesToWrite() <= limit)
        return false;
    closeSession(session, QStringLiteral("more than %1 bytes of answers unread").arg(limit));
    return true;
}

qint64 DeviceAgentConnections::pongBytes(const Session *session)
{
    return session->writtenBytes + session->socket->bytesToWrite() - session->ownBytes;
}

// Every check period: the unread bound (pongs have no signal of their own),
// the pong rate, and the time a connection without auth has (a try waiting
// behind the brake gets one retry delay more).
void DeviceAgentConnections::checkPeers()
{
    if (!m_idClaims.isEmpty())
        m_idClaims.settle();
    const qint64 now = m_clock.nowMs();
    for (const auto &held : m_sessions) {
        Session *session = held.get();
        if (session->isClosing || closeWhenNotReading(session))
            continue;
        const qint64 deadline = m_brake->authDeadlineOf(*session);
        if (!session->isAuthenticated && !session->idClaim && session->connectedForMs() > deadline) {
            closeSession(session, agent_server::noAuthReason(*session, deadline));
            continue;
        }
        if (session->isGoneAfterSilence(m_pingAfterSilenceMs, m_letGoAfterSilenceMs)) {
            closeSession(session,
                         QStringLiteral("no sign of life for %1 ms, pings unanswered").arg(session->silentMs()));
            continue;
        }
        const qint64 pongs = pongBytes(session);
        const qint64 allowed = std::max<qint64>(kMaxPongBytesPerSecond * (now - session->lastCheckMs) / 1000,
                                                kMaxPongBytesPerSecond * kPeerCheckMs / 1000);
        if (pongs - session->pongBytesAtCheck > allowed) {
            closeSession(session, QStringLiteral("pings far faster than a headset's"));
            continue;
        }
        session->pongBytesAtCheck = pongs;
        session->lastCheckMs = now;
    }
}
