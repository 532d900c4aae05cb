#pragma once
// The headset server's network side, on a thread of its own: the listening
// socket, the WebSocket sessions, reading the agents' messages and the limits
// a peer is held to. It reads the agents' reports into the reports table and
// hands what changed to the UI thread at most once per hand-over period.
#include "launcher/backend/schema/structs/device_info_struct.h"
#include "launcher/custom_code/device_agent_server/agent_id_claims.h"
#include "launcher/custom_code/device_agent_server/agent_session.h"
#include "launcher/custom_code/device_agent_server/auth_brake.h"
#include "launcher/custom_code/device_agent_server/connection_admission.h"
#include "launcher/custom_code/device_agent_server/device_agent_settings.h"
#include "launcher/custom_code/device_agent_server/connection_end_lines.h"
#include "launcher/custom_code/device_agent_server/device_report_table.h"
#include "launcher/custom_code/device_agent_server/headset_clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonValue>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebSocketProtocol>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ClientFrameCheck;
class QTcpServer;
class QTcpSocket;
class QTimer;
class QWebSocket;
class QWebSocketServer;
class UpgradeHandshakes;

// Slot changes on their way from the server thread to the UI thread. Changes
// that meet here merge: the newest record of a slot wins.
struct DeviceSlotOutbox
{
    QMutex mutex;
    QMap<qint64, DeviceInfoStruct> changes;
    // A report or a removal since the last take, even one that left every
    // slot as it was: the table is handed out after each.
    bool hasNews = false;
    bool wakePosted = false;
};

class DeviceAgentConnections : public QObject
{
    Q_OBJECT
public:
    // Limits for what an agent may send: one message, and the time from
    // connecting to a finished WebSocket handshake.
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;
    static constexpr int kHandshakeTimeoutMs = 10000;
    // What a peer on the venue network may hold: places (see the
    // admission), answers it has not read, and the requestId echoed back.
    static constexpr int kMaxConnections = ConnectionAdmission::kMaxConnections;
    static constexpr int kMaxPlacesPerAddress = ConnectionAdmission::kMaxPlacesPerAddress;
    static constexpr qint64 kMaxUnsentBytes = 1024 * 1024;
    static constexpr qsizetype kMaxRequestIdLength = 128;
    // Before its auth a connection has a small budget: this many messages,
    // this long from its upgrade, this many bytes of answers unread. A
    // headset authenticates first thing, in one message.
    static constexpr int kMaxMessagesBeforeAuth = 16;
    static constexpr int kAuthDeadlineMs = 5000;
    // A connection closed after an answer it must still read (a failed try
    // behind the brake) has this long to take it before it is cut.
    static constexpr int kCloseGraceMs = 1000;
    static constexpr qint64 kMaxUnsentBytesBeforeAuth = 4 * 1024;
    // Qt answers pings itself and tells us of no ping: the pongs it writes
    // for a peer are checked with the unread answers every check period, not
    // per frame, and more pong bytes a second than this (a headset pings
    // every few seconds) close the peer.
    static constexpr int kPeerCheckMs = 250;
    static constexpr qint64 kMaxPongBytesPerSecond = 16 * 1024;
    // A session silent this long is pinged (every client answers a ping),
    // and one silent this long is let go: a headset powered off or a stopped
    // agent whose socket lives on frees its place and its card within 2 min.
    static constexpr int kPingAfterSilenceMs = 30000;
    static constexpr int kLetGoAfterSilenceMs = 90000;
    // A newcomer under the id of a live session waits this long for that
    // one's answer to a ping (see the claims).
    static constexpr int kSignOfLifeMs = AgentIdClaims::kSignOfLifeMs;
    // The guessing brake's (see there).
    static constexpr int kFreeAuthFailures = AuthBrake::kFreeAuthFailures;
    static constexpr int kAuthRetryDelayMs = AuthBrake::kAuthRetryDelayMs;
    static constexpr int kMaxAuthFailureAddresses = AuthBrake::kMaxAuthFailureAddresses;
    // How long accepting pauses after an accept error (out of descriptors).
    static constexpr int kAcceptPauseMs = 500;
    static constexpr qint64 kMaxSlots = DeviceReportTable::kMaxSlots;
    // The UI thread gets the table about 30 times a second at most.
    static constexpr int kHandOverMs = 33;

    // `wake` runs on this thread when the outbox has news and no wake-up is
    // pending; it must only post to the UI thread.
    DeviceAgentConnections(const DeviceAgentSettings &settings, const QHostAddress &host, const QString &path,
                           std::shared_ptr<DeviceSlotOutbox> outbox, std::function<void()> wake);
    ~DeviceAgentConnections() override;

    static DeviceInfoStruct emptySlot(qint64 number) { return DeviceReportTable::emptySlot(number); }

    struct StartResult
    {
        std::optional<QString> error;
        bool portTaken = false;
        quint16 port = 0;
    };
    // Everything below runs on this object's thread.
    StartResult start();
    // Takes the settings file's values as they are now; a new port moves the
    // listening socket there while the sessions stay.
    StartResult applySettings(const DeviceAgentSettings &settings);
    // Runs on this thread for every auth refused for its token.
    void setOnTokenRefused(std::function<void()> refused) { m_onTokenRefused = std::move(refused); }
    void setHandshakeTimeout(int milliseconds);
    void setMaxConnections(int count) { m_admission.setMaxConnections(count); }
    void setMaxPlacesPerAddress(int count) { m_admission.setMaxPlacesPerAddress(count); }
    void setSilentSessionTime(int milliseconds) { m_admission.setSilentSessionTime(milliseconds); }
    void setAuthRetryDelay(int milliseconds) { m_brake->setAuthRetryDelay(milliseconds); }
    void setAuthDeadline(int milliseconds);
    void setMaxAuthFailureAddresses(int count) { m_brake->setMaxAuthFailureAddresses(count); }
    void setAcceptPause(int milliseconds) { m_acceptPauseMs = milliseconds; }
    void setSilenceLimits(int pingAfterMs, int letGoAfterMs)
    {
        m_pingAfterSilenceMs = pingAfterMs;
        m_letGoAfterSilenceMs = letGoAfterMs;
    }
    int connectionCount();
    // Sends the launch envelope with `payloadText` to every authenticated
    // session and gives their number.
    int launch(const QString &payloadText);
    // Reads the reports taken in so far and puts what changed in the outbox
    // now, not at the end of the hand-over period.
    void handOver();
    // One pass of the checks the peer timer makes (for tests).
    void checkPeers();
    // Stops listening and the peer checks, and writes the line of the stop
    // with the connections it ends (they go with this object).
    void stop();
    // Where the line of each connection's end goes (the console until set).
    void setLog(std::function<void(const QString &line)> log) { m_endLines->setLog(std::move(log)); }
    // Lines for connection ends per period, for authenticated headsets and
    // for the others; ends beyond them are summed up in one line.
    static constexpr int kEndLinesPeriodMs = ConnectionEndLines::kPeriodMs;
    static constexpr int kEndLinesOfHeadsets = ConnectionEndLines::kLinesOfHeadsets;
    static constexpr int kEndLinesOfOthers = ConnectionEndLines::kLinesOfOthers;
    // The clock hand-overs are scheduled by, in milliseconds (for tests).
    void setHandOverClock(std::function<qint64()> clock) { m_handOverClock = std::move(clock); }
    // Moves the clock of the server's time rules on (for tests).
    void advanceClock(qint64 milliseconds) { m_clock.advance(milliseconds); }

private:
    using Session = AgentSession;

    void acceptConnections();
    void handleUpgradedConnection();
    static QString buildFallbackAgentId(const QWebSocket *socket);
    void handleTextMessage(Session *session, const QString &message);
    void handleBinaryMessage(Session *session);
    void handleAuth(Session *session, const QJsonObject &message, const std::optional<QString> &requestId);
    void acceptAuth(Session *session, const QString &agentId, const std::optional<QString> &requestId);
    void refuseClaim(Session *newcomer, const Session &holder, const std::optional<QString> &requestId);
    void takeReport(Session *session, const QString &text, const QJsonValue *payload);
    void readPendingReports();
    void storeReport(Session *session, DeviceInfoStruct info);
    void removeDevice(const QString &agentId, const Session *owner);
    QDateTime batchTime();
    void scheduleHandOver();
    void onSessionClosed(Session *session);
    void replaceOlderSessions(Session *session);
    // `afterWrite`: what is queued for the peer is written before the close;
    // else it is cut on the next turn, or `cutAfterMs` later.
    void closeSession(Session *session, const QString &reason, bool afterWrite = false,
                      QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodePolicyViolated,
                      int cutAfterMs = 0);
    void onFrameCheckFailed(Session *session);
    void sendText(Session *session, const QString &text);
    bool closeWhenNotReading(Session *session);
    bool spendBudgetBeforeAuth(Session *session);
    static qint64 pongBytes(const Session *session);
    bool isLive(const Session *session) const;
    void onAcceptError();
    QString nextRequestId();
    void sendEnvelope(Session *session, const QString &type, const QString &payloadText,
                      const std::optional<QString> &requestId);
    void sendError(Session *session, const QString &code, const QString &message,
                   const std::optional<QString> &requestId);

    DeviceAgentSettings m_settings;
    QHostAddress m_host;
    QByteArray m_path;
    HeadsetClock m_clock;
    QTcpServer *m_server = nullptr;
    QWebSocketServer *m_webSockets = nullptr;
    int m_handshakeTimeoutMs = kHandshakeTimeoutMs;
    int m_acceptPauseMs = kAcceptPauseMs;
    int m_pingAfterSilenceMs = kPingAfterSilenceMs;
    int m_letGoAfterSilenceMs = kLetGoAfterSilenceMs;
    bool m_stopped = false;
    qint64 m_lastAcceptLineMs = 0;
    qint64 m_requestCounter = 0;
    std::vector<std::unique_ptr<Session>> m_sessions;
    ConnectionAdmission m_admission;
    AuthBrake *m_brake = nullptr;
    AgentIdClaims m_idClaims;
    // Sessions with a report not yet read, in the order their reports came.
    std::vector<Session *> m_pendingReports;
    DeviceReportTable m_devices;
    bool m_hasNews = false;
    std::shared_ptr<DeviceSlotOutbox> m_outbox;
    std::function<void()> m_wake;
    QTimer *m_handOverTimer = nullptr;
    QTimer *m_peerCheck = nullptr;
    ConnectionEndLines *m_endLines = nullptr;
    UpgradeHandshakes *m_handshakes = nullptr;
    std::function<void()> m_onTokenRefused;
    bool m_handOverPending = false;
    // When the last hand-over was due on the hand-over clock (none before
    // the first), and when the pending one is.
    std::optional<qint64> m_lastHandOverDueMs;
    qint64 m_handOverDueMs = 0;
    QElapsedTimer m_steadyClock;
    std::function<qint64()> m_handOverClock;
    // One clock read for all the reports of a hand-over period.
    std::optional<QDateTime> m_batchTime;
};
