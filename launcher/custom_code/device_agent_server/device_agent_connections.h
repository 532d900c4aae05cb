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
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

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
    // above 256 headsets; the oldest not yet authenticated makes room for a
    // new one), answers it has not read, and the requestId echoed back.
    static constexpr int kMaxConnections = 512;
    static constexpr qint64 kMaxUnsentBytes = 1024 * 1024;
    static constexpr qsizetype kMaxRequestIdLength = 128;
    // Before its auth a connection has a small budget: this many messages,
    // this long from its upgrade, this many bytes of answers unread. A
    // headset authenticates first thing, in one message.
    static constexpr int kMaxMessagesBeforeAuth = 16;
    static constexpr int kAuthDeadlineMs = 5000;
    static constexpr qint64 kMaxUnsentBytesBeforeAuth = 4 * 1024;
    // Qt answers pings itself: the pongs it writes for a peer are checked
    // with the unread answers every check period, and more pong bytes a
    // second than this (a headset pings every few seconds) close the peer.
    static constexpr int kPeerCheckMs = 250;
    static constexpr qint64 kMaxPongBytesPerSecond = 16 * 1024;
    // After this many failed auths from one address each further try waits.
    static constexpr int kFreeAuthFailures = 5;
    static constexpr int kAuthRetryDelayMs = 1000;
    // Addresses remembered with their failures, the oldest forgotten first.
    // While the table is full every try from an address not known good
    // waits in one line too, this many tries per retry delay over all.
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

private:
    struct Session
    {
        QWebSocket *socket = nullptr;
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
        bool isAuthWaiting = false;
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
        qint64 nextTryMs = 0;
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
    void closeSession(Session *session, const QString &reason);
    void sendText(Session *session, const QString &text);
    bool closeWhenNotReading(Session *session);
    bool spendBudgetBeforeAuth(Session *session);
    void checkPeers();
    static qint64 pongBytes(const Session *session);
    void tryAuth(Session *session, const QJsonObject &message, const std::optional<QString> &requestId);
    void forgetOldAuthFailures(qint64 now);
    void forgetAuthFailures(const QString &address);
    bool isLive(const Session *session) const;
    void forgetClosedHandshakes();
    bool makeRoomForConnection();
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
    int m_authRetryDelayMs = kAuthRetryDelayMs;
    int m_authDeadlineMs = kAuthDeadlineMs;
    int m_maxAuthFailureAddresses = kMaxAuthFailureAddresses;
    int m_acceptPauseMs = kAcceptPauseMs;
    qint64 m_arrivals = 0;
    // Accepted sockets that are no session yet, oldest first.
    QList<QPointer<QTcpSocket>> m_handshakes;
    QHash<QString, AuthFailures> m_authFailures;
    std::list<QString> m_authFailureOrder;  // oldest failure first
    // The next free turn of the line over all addresses (table full).
    qint64 m_anyAddressNextTryMs = 0;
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
    QElapsedTimer m_sinceHandOver;
    // One clock read for all the reports of a hand-over period.
    std::optional<QDateTime> m_batchTime;
};
