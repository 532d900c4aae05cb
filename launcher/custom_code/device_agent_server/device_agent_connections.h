#pragma once
// The headset server's network side, on a thread of its own: the listening
// socket, the WebSocket sessions, reading the agents' messages and the limits
// a peer is held to. It keeps the latest report of each agent laid out by the
// number the headset reports, and hands what changed to the UI thread at most
// once per hand-over period.
#include "launcher/backend/schema/structs/device_info_struct.h"
#include "launcher/custom_code/device_agent_server/device_agent_settings.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebSocketProtocol>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

class ClientFrameCheck;
class QTcpServer;
class QTcpSocket;
class QTimer;
class QWebSocket;
class QWebSocketServer;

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
    // What a peer on the venue network may hold: connections in all (well
    // above 256 headsets), answers it has not read, and the requestId echoed
    // back. Before its auth one address holds a few places (handshakes and
    // sessions without auth together): a newcomer beyond them takes the
    // place of that address's oldest. At the limit the address holding the
    // most places without auth gives up its oldest one.
    static constexpr int kMaxConnections = 512;
    static constexpr int kMaxPlacesPerAddress = 8;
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
    // After this many failed auths from one address each further try waits
    // until this long after the address's last failure. A connection waits
    // with one try at most; when that try fails it is answered and closed.
    static constexpr int kFreeAuthFailures = 5;
    static constexpr int kAuthRetryDelayMs = 1000;
    // Addresses remembered with their failures, the oldest forgotten first.
    // While the table is full every try waits for a turn of one shared line
    // too, this many turns per retry delay over all. Only an answered try
    // uses a turn: a try whose connection goes first leaves the line as it
    // was.
    static constexpr int kMaxAuthFailureAddresses = 4096;
    static constexpr int kFullTableTriesPerDelay = 10;
    // How long accepting pauses after an accept error (out of descriptors).
    static constexpr int kAcceptPauseMs = 500;
    // Slots laid out, whatever the table's size: a broken stored count must
    // not allocate without bound.
    static constexpr qint64 kMaxSlots = 1024;
    // The UI thread gets the table about 30 times a second at most.
    static constexpr int kHandOverMs = 33;

    // `wake` runs on this thread when the outbox has news and no wake-up is
    // pending; it must only post to the UI thread.
    DeviceAgentConnections(const DeviceAgentSettings &settings, const QHostAddress &host, const QString &path,
                           std::shared_ptr<DeviceSlotOutbox> outbox, std::function<void()> wake);
    ~DeviceAgentConnections() override;

    // The record of a slot no headset shows; its time is set when handed out.
    static DeviceInfoStruct emptySlot(qint64 number);

    struct StartResult
    {
        std::optional<QString> error;
        bool portTaken = false;
        quint16 port = 0;
    };
    // Everything below runs on this object's thread.
    StartResult start();
    void setHandshakeTimeout(int milliseconds);
    void setMaxConnections(int count) { m_maxConnections = count; }
    void setMaxPlacesPerAddress(int count) { m_maxPlacesPerAddress = count; }
    void setAuthRetryDelay(int milliseconds) { m_authRetryDelayMs = milliseconds; }
    void setAuthDeadline(int milliseconds) { m_authDeadlineMs = milliseconds; }
    void setMaxAuthFailureAddresses(int count) { m_maxAuthFailureAddresses = count; }
    void setAcceptPause(int milliseconds) { m_acceptPauseMs = milliseconds; }
    int connectionCount();
    // Sends the launch envelope with `payloadText` to every authenticated
    // session and gives their number.
    int launch(const QString &payloadText);
    // Reads the reports taken in so far and puts what changed in the outbox
    // now, not at the end of the hand-over period.
    void handOver();
    // One pass of the checks the peer timer makes (for tests).
    void checkPeers();
    // The clock hand-overs are scheduled by, in milliseconds (for tests).
    void setHandOverClock(std::function<qint64()> clock) { m_handOverClock = std::move(clock); }

private:
    // A try waiting behind the brake.
    struct WaitingAuth
    {
        QJsonObject message;
        std::optional<QString> requestId;
        // Made while the failure table was full: it needs a turn of the line.
        bool needsLineTurn = false;
    };
    struct Session
    {
        QWebSocket *socket = nullptr;
        // Reads the headers of the frames the peer sends (on the TCP socket).
        QPointer<ClientFrameCheck> frameCheck;
        QString fallbackId;
        QString address;
        qint64 arrival = 0;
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
    struct AuthFailures
    {
        int count = 0;
        qint64 lastMs = 0;
        std::list<QString>::iterator place;  // in m_authFailureOrder
    };
    // The latest report of an agent and the session that sent it: only that
    // session's end removes the entry.
    struct DeviceEntry
    {
        QString agentId;
        DeviceInfoStruct info;
        const Session *owner = nullptr;
    };

    void acceptConnections();
    void readHttpRequest(QTcpSocket *socket);
    void answerHttp(QTcpSocket *socket, int status);
    void handleUpgradedConnection();
    static QString buildFallbackAgentId(const QWebSocket *socket);
    void handleTextMessage(Session *session, const QString &message);
    void handleBinaryMessage(Session *session);
    void handleAuth(Session *session, const QJsonObject &message, const std::optional<QString> &requestId);
    void takeReport(Session *session, const QString &text, const QJsonValue *payload);
    void readPendingReports();
    void storeReport(Session *session, DeviceInfoStruct info);
    void showInSlots(qsizetype index, std::optional<qint64> oldNumber);
    void showLatestOf(qint64 number);
    void markSlotChanged(qint64 number);
    void removeDevice(qsizetype index);
    QDateTime batchTime();
    void scheduleHandOver();
    void onSessionClosed(Session *session);
    // `afterWrite`: what is queued for the peer is written before the close.
    void closeSession(Session *session, const QString &reason, bool afterWrite = false,
                      QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodePolicyViolated);
    void onFrameCheckFailed(Session *session);
    void sendText(Session *session, const QString &text);
    bool closeWhenNotReading(Session *session);
    bool spendBudgetBeforeAuth(Session *session);
    static qint64 pongBytes(const Session *session);
    void tryAuth(Session *session, const QJsonObject &message, const std::optional<QString> &requestId);
    void serveWaitingAuths();
    void dropWaitingAuth(Session *session);
    void forgetOldAuthFailures(qint64 now);
    void forgetAuthFailures(const QString &address);
    bool isLive(const Session *session) const;
    void forgetClosedHandshakes();
    bool makeRoomForConnection(const QString &address);
    int placesOf(const QString &address) const;
    bool closeOldestPlaceOf(const QString &address);
    void onAcceptError();
    void recordAuthFailure(const QString &address);
    QString nextRequestId();
    void sendEnvelope(Session *session, const QString &type, const QString &payloadText,
                      const std::optional<QString> &requestId);
    void sendError(Session *session, const QString &code, const QString &message,
                   const std::optional<QString> &requestId);
    qsizetype deviceIndex(const QString &agentId) const;

    DeviceAgentSettings m_settings;
    QHostAddress m_host;
    QByteArray m_path;
    QTcpServer *m_server = nullptr;
    QWebSocketServer *m_webSockets = nullptr;
    int m_handshakeTimeoutMs = kHandshakeTimeoutMs;
    int m_maxConnections = kMaxConnections;
    int m_maxPlacesPerAddress = kMaxPlacesPerAddress;
    int m_authRetryDelayMs = kAuthRetryDelayMs;
    int m_authDeadlineMs = kAuthDeadlineMs;
    int m_maxAuthFailureAddresses = kMaxAuthFailureAddresses;
    int m_acceptPauseMs = kAcceptPauseMs;
    qint64 m_arrivals = 0;
    // Accepted sockets that are no session yet, oldest first.
    struct Handshake
    {
        QPointer<QTcpSocket> socket;
        QString address;
        qint64 arrival = 0;
    };
    QList<Handshake> m_handshakes;
    QHash<QString, AuthFailures> m_authFailures;
    std::list<QString> m_authFailureOrder;  // oldest failure first
    // Tries behind the brake, oldest first, and when the shared line last
    // gave a turn to an answered try.
    std::vector<Session *> m_waitingAuths;
    qint64 m_lineLastTurnMs = 0;
    QTimer *m_authLineTimer = nullptr;
    qint64 m_lastCloseLineMs = 0;
    qint64 m_lastLimitLineMs = 0;
    qint64 m_lastAcceptLineMs = 0;
    qint64 m_requestCounter = 0;
    std::vector<std::unique_ptr<Session>> m_sessions;
    // Sessions with a report not yet read, in the order their reports came.
    std::vector<Session *> m_pendingReports;
    QList<DeviceEntry> m_devices;
    QHash<QString, qsizetype> m_deviceIndex;  // agent id -> index in m_devices
    // Per slot number (from 1) the index of the entry it shows, -1 for none.
    std::vector<qsizetype> m_slotOwner;
    std::vector<qint64> m_changedSlots;
    std::vector<bool> m_slotChanged;
    bool m_hasNews = false;
    std::shared_ptr<DeviceSlotOutbox> m_outbox;
    std::function<void()> m_wake;
    QTimer *m_handOverTimer = nullptr;
    QTimer *m_peerCheck = nullptr;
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
