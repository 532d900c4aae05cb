#pragma once
// The local WebSocket server the headset agents connect to: an agent
// authenticates with the venue token, reports its state, and takes the launch
// command for the headset game. The latest reports are laid out as a table of
// headset slots by the number each headset reports about itself.
#include "launcher/backend/schema/structs/device_info_struct.h"
#include "launcher/custom_code/device_agent_server/device_agent_settings.h"

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

class DeviceAgentServer : public QObject
{
    Q_OBJECT
public:
    using DevicesCallback = std::function<void(const QList<DeviceInfoStruct> &table)>;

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
    // After this many failed auths from one address each further try waits.
    static constexpr int kFreeAuthFailures = 5;
    static constexpr int kAuthRetryDelayMs = 1000;
    // How long accepting pauses after an accept error (out of descriptors).
    static constexpr int kAcceptPauseMs = 500;

    // The server of the running program, with the settings file's values.
    static DeviceAgentServer *instance();

    explicit DeviceAgentServer(const DeviceAgentSettings &settings,
                               const QString &host = QStringLiteral("0.0.0.0"),
                               const QString &path = QStringLiteral("/agent"),
                               QObject *parent = nullptr);
    ~DeviceAgentServer() override;

    // Binds and listens; nothing happens when already running. Gives the bind
    // failure naming the port, after which a later start() tries again.
    std::optional<QString> start();
    bool isRunning() const;
    // Whether the last start() failed because another program holds the port.
    bool portWasTaken() const { return m_portWasTaken; }
    quint16 configuredPort() const { return m_settings.port; }
    // The port listened on (useful when the settings asked for port 0).
    quint16 listeningPort() const;
    QString path() const { return m_path; }
    // How long a connection may take to finish its WebSocket handshake.
    void setHandshakeTimeout(int milliseconds);
    void setMaxConnections(int count) { m_maxConnections = count; }
    void setAuthRetryDelay(int milliseconds) { m_authRetryDelayMs = milliseconds; }
    void setAcceptPause(int milliseconds) { m_acceptPauseMs = milliseconds; }
    // Open connections: handshakes under way and WebSocket sessions.
    int connectionCount();

    // Replaces the receiver of the slot table and the number of slots, and
    // delivers the current table to it at once.
    void setOnDevicesUpdated(DevicesCallback callback, qint64 slotCount);

    struct LaunchResult
    {
        enum class Failure { None, Argument, State };
        int count = 0;
        Failure failure = Failure::None;
        QString error;
    };
    // Sends the launch command to every authenticated agent and gives their
    // number; fails when the package setting is empty or the server is not running.
    LaunchResult launchApp();

private:
    struct Session
    {
        QWebSocket *socket = nullptr;
        QString fallbackId;
        QString address;
        qint64 arrival = 0;
        bool isAuthenticated = false;
        bool isClosing = false;
        bool isAuthWaiting = false;
        std::optional<QString> agentId;
    };
    struct AuthFailures
    {
        int count = 0;
        qint64 lastMs = 0;
        qint64 nextTryMs = 0;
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
    void updateDeviceInfoFromPayload(Session *session, const QJsonValue &payload);
    void rebuildTable();
    void showInSlots(qsizetype index, std::optional<qint64> oldNumber);
    void showLatestOf(qint64 number);
    void removeDevice(qsizetype index);
    QDateTime batchTime();
    void scheduleDevicesUpdated();
    void emitDevicesUpdated();
    void onSessionClosed(Session *session);
    void closeSession(Session *session, const QString &reason);
    void closeWhenNotReading(Session *session);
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
    static QString normalizePath(const QString &path);

    DeviceAgentSettings m_settings;
    QHostAddress m_host;
    QString m_path;
    QTcpServer *m_server = nullptr;
    QWebSocketServer *m_webSockets = nullptr;
    bool m_isStarting = false;
    bool m_portWasTaken = false;
    int m_handshakeTimeoutMs = kHandshakeTimeoutMs;
    int m_maxConnections = kMaxConnections;
    int m_authRetryDelayMs = kAuthRetryDelayMs;
    int m_acceptPauseMs = kAcceptPauseMs;
    qint64 m_arrivals = 0;
    // Accepted sockets that are no session yet, oldest first.
    QList<QPointer<QTcpSocket>> m_handshakes;
    QHash<QString, AuthFailures> m_authFailures;
    qint64 m_lastLimitLineMs = 0;
    qint64 m_lastAcceptLineMs = 0;
    qint64 m_requestCounter = 0;
    qint64 m_slotCount = 0;
    DevicesCallback m_onDevicesUpdated;
    std::vector<std::unique_ptr<Session>> m_sessions;
    QList<DeviceEntry> m_devices;
    QHash<QString, qsizetype> m_deviceIndex;  // agent id -> index in m_devices
    // The slot table as laid out, updated one slot per report; per slot the
    // index of the entry it shows, -1 for none (slot numbers start at 1).
    QList<DeviceInfoStruct> m_table;
    std::vector<qsizetype> m_slotOwner;
    bool m_emitPending = false;
    // One clock read for all the reports of an event-loop pass.
    std::optional<QDateTime> m_batchTime;
};
