#pragma once
// The local WebSocket server the headset agents connect to: an agent
// authenticates with the venue token, reports its state, and takes the launch
// command for the headset game. The latest reports are laid out as a table of
// headset slots by the number each headset reports about itself.
#include "launcher/backend/schema/structs/device_info_struct.h"
#include "launcher/custom_code/device_agent_server/device_agent_connections.h"
#include "launcher/custom_code/device_agent_server/device_agent_settings.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The sockets, the reading of messages and the limits live on the server's
// own thread (DeviceAgentConnections); this object, on the UI thread, is what
// the rest of the launcher uses. Commands go to that thread queued and their
// results come back queued; the table comes over at most ~30 times a second.
class DeviceAgentSettingsWatch;

class DeviceAgentServer : public QObject
{
    Q_OBJECT
public:
    using DevicesCallback = std::function<void(const QList<DeviceInfoStruct> &table)>;

    static constexpr qint64 kMaxMessageBytes = DeviceAgentConnections::kMaxMessageBytes;
    static constexpr int kHandshakeTimeoutMs = DeviceAgentConnections::kHandshakeTimeoutMs;
    static constexpr int kMaxConnections = DeviceAgentConnections::kMaxConnections;
    static constexpr int kMaxPlacesPerAddress = DeviceAgentConnections::kMaxPlacesPerAddress;
    static constexpr qint64 kMaxUnsentBytes = DeviceAgentConnections::kMaxUnsentBytes;
    static constexpr qsizetype kMaxRequestIdLength = DeviceAgentConnections::kMaxRequestIdLength;
    static constexpr int kFreeAuthFailures = DeviceAgentConnections::kFreeAuthFailures;
    static constexpr int kAuthRetryDelayMs = DeviceAgentConnections::kAuthRetryDelayMs;
    static constexpr int kAcceptPauseMs = DeviceAgentConnections::kAcceptPauseMs;
    static constexpr int kMaxMessagesBeforeAuth = DeviceAgentConnections::kMaxMessagesBeforeAuth;
    static constexpr int kAuthDeadlineMs = DeviceAgentConnections::kAuthDeadlineMs;
    static constexpr qint64 kMaxUnsentBytesBeforeAuth = DeviceAgentConnections::kMaxUnsentBytesBeforeAuth;

    // The server of the running program, with the settings file's values;
    // it goes (its thread joined) when the application object does.
    static DeviceAgentServer *instance();

    explicit DeviceAgentServer(const DeviceAgentSettings &settings,
                               const QString &host = QStringLiteral("0.0.0.0"),
                               const QString &path = QStringLiteral("/agent"),
                               QObject *parent = nullptr);
    // Stops the server thread and waits for it; connected peers are closed,
    // and the day log says how many.
    ~DeviceAgentServer() override;

    // How long a refused token keeps the page saying why.
    static constexpr int kTokenRefusalShownMs = 60000;

    // Binds and listens; nothing happens when already running. Gives the bind
    // failure naming the port, after which a later start() tries again.
    std::optional<QString> start();
    // Takes what the venue writes into the settings file from now on.
    void followSettingsFile();
    // Uses these values from now: a new token for the next auth, a new port
    // for the listening socket (the sessions stay), a new game for the next
    // launch. The day log says what changed.
    void applySettings(const DeviceAgentSettings &settings);
    // Why the server does not listen since the last start() or port change.
    std::optional<QString> failure() const { return m_failure; }
    // Whether an auth was refused for its token in the last
    // kTokenRefusalShownMs, under the token in use now.
    bool refusesTokens() const { return m_refusalShown.isActive(); }
    bool tokenIsEmpty() const { return m_settings.token.isEmpty(); }
    bool isRunning() const { return m_isRunning; }
    // Whether the last start() failed because another program holds the port.
    bool portWasTaken() const { return m_portWasTaken; }
    quint16 configuredPort() const { return m_settings.port; }
    // The port listened on (useful when the settings asked for port 0).
    quint16 listeningPort() const { return m_listeningPort; }
    QString path() const { return m_path; }
    // The settings below and connectionCount() wait for the server thread:
    // they are for tests and diagnostics, not for the screens.
    // How long a connection may take to finish its WebSocket handshake.
    void setHandshakeTimeout(int milliseconds);
    void setMaxConnections(int count);
    // Handshakes and sessions without auth one address may hold.
    void setMaxPlacesPerAddress(int count);
    void setAuthRetryDelay(int milliseconds);
    void setAcceptPause(int milliseconds);
    // How long a connection may stay without auth after its upgrade.
    void setAuthDeadline(int milliseconds);
    // After how long without a sign of life a session is pinged, and let go.
    void setSilenceLimits(int pingAfterMs, int letGoAfterMs);
    // Addresses remembered with failed auths before the oldest is forgotten.
    void setMaxAuthFailureAddresses(int count);
    // Open connections: handshakes under way and WebSocket sessions.
    int connectionCount();
    // Runs the checks of the peer timer once, now.
    void checkPeers();

    // Replaces the receiver of the slot table and the number of slots, and
    // delivers the current table to it at once (with every report the server
    // thread has taken in so far). Later tables come on the event loop.
    void setOnDevicesUpdated(DevicesCallback callback, qint64 slotCount);

    struct LaunchResult
    {
        enum class Failure { None, Argument, State };
        int count = 0;
        Failure failure = Failure::None;
        QString error;
    };
    // Sends the launch command to every authenticated agent; `done` gets
    // their number on the event loop, or the failure when the package setting
    // is empty or the server is not running. Dropped when this object goes.
    void launchApp(std::function<void(const LaunchResult &result)> done);

Q_SIGNALS:
    // The listening, its port or the token refusals changed.
    void monitorChanged();

private:
    void takeHandOver(bool always);
    void noteTokenRefused();
    void runOnServerThread(const std::function<void()> &work);
    static QString normalizePath(const QString &path);

    DeviceAgentSettings m_settings;
    QString m_path;
    bool m_isRunning = false;
    bool m_portWasTaken = false;
    bool m_startAsked = false;
    std::optional<QString> m_failure;
    // Runs while the page says that tokens are refused.
    QTimer m_refusalShown;
    // One refusal note on its way to this thread at a time.
    std::atomic<bool> m_refusalPosted{false};
    DeviceAgentSettingsWatch *m_watch = nullptr;
    quint16 m_listeningPort = 0;
    qint64 m_slotCount = 0;
    DevicesCallback m_onDevicesUpdated;
    // What the UI side knows of every slot, filled from the outbox.
    QList<DeviceInfoStruct> m_slots;
    std::shared_ptr<DeviceSlotOutbox> m_outbox;
    // The day-log lines of the server thread are posted to this object.
    QObject m_logLines;
    QThread m_thread;
    DeviceAgentConnections *m_connections = nullptr;
};
