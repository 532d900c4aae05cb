/*
 * Runs the headset server for the UI thread. A single instance is loaded from the settings file,
 * and its DeviceAgentConnections lives on a thread of its own. Calls that need the server's state
 * block in runOnServerThread until that thread has run them, while launch answers and
 * connection-end log lines are queued back to this thread. Slot changes arrive through the shared
 * outbox: the wake callback queues takeHandOver, which swaps the changes out under the outbox
 * mutex, writes them into the full slot list and hands the first slot-count slots to the
 * registered callback. Token refusals are folded into one queued note that a single-shot timer
 * keeps on show.
 */
#include "launcher/custom_code/device_agent_server/device_agent_server.h"

#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/device_agent_server/device_agent_settings_watch.h"
#include "qv_commons/ordered_json.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QStringList>
#include <algorithm>

namespace {

DeviceAgentServer *g_instance = nullptr;

} // namespace

// Creates the server on the first call. A settings load error is only logged, and the loaded
// settings are used anyway. The post routine deletes the server as the application object goes,
// and the destructor stops and joins the server thread.
DeviceAgentServer *DeviceAgentServer::instance()
{
    if (!g_instance) {
        QString error;
        const DeviceAgentSettings settings = DeviceAgentSettings::load(&error);
        if (!error.isEmpty())
            logMessage(QStringLiteral("Device agent settings: ") + error);
        g_instance = new DeviceAgentServer(settings);
        g_instance->followSettingsFile();
        // The server thread must not outlive the application object.
        qAddPostRoutine([] {
            delete g_instance;
            g_instance = nullptr;
        });
    }
    return g_instance;
}

// Fills the list with kMaxSlots empty slots numbered from 1, so slot n sits at index n-1, as
// takeHandOver relies on. The connections object moves to m_thread before that thread starts, and
// its callbacks only queue work back here.
DeviceAgentServer::DeviceAgentServer(const DeviceAgentSettings &settings, const QString &host,
                                     const QString &path, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_path(normalizePath(path))
    , m_outbox(std::make_shared<DeviceSlotOutbox>())
{
    m_slots.reserve(DeviceAgentConnections::kMaxSlots);
    for (qint64 number = 1; number <= DeviceAgentConnections::kMaxSlots; ++number)
        m_slots.append(DeviceAgentConnections::emptySlot(number));
    m_thread.setObjectName(QStringLiteral("Headset server"));
    m_connections = new DeviceAgentConnections(settings, QHostAddress(host), m_path, m_outbox, [this] {
        QMetaObject::invokeMethod(this, [this] { takeHandOver(false); }, Qt::QueuedConnection);
    });
    // The day log is written on this thread.
    m_connections->setLog([this](const QString &line) {
        // Queued to m_logLines, not to this object, so the destructor can flush exactly these
        // pending lines with sendPostedEvents.
        QMetaObject::invokeMethod(&m_logLines, [line] { logMessage(line); }, Qt::QueuedConnection);
    });
    m_connections->setOnTokenRefused([this] {
        // exchange sets the flag and returns its old value, so of a burst of refusals only the
        // first posts a note until noteTokenRefused clears the flag.
        if (!m_refusalPosted.exchange(true))
            QMetaObject::invokeMethod(this, [this] { noteTokenRefused(); }, Qt::QueuedConnection);
    });
    m_refusalShown.setSingleShot(true);
    connect(&m_refusalShown, &QTimer::timeout, this, &DeviceAgentServer::monitorChanged);
    m_connections->moveToThread(&m_thread);
    // Its sockets are deleted on their own thread, as the thread ends.
    connect(&m_thread, &QThread::finished, m_connections, &QObject::deleteLater);
    m_thread.start();
}

DeviceAgentServer::~DeviceAgentServer()
{
    // The stop's line, and end lines still on their way here, are written
    // before they would go with this object.
    runOnServerThread([this] { m_connections->stop(); });
    QCoreApplication::sendPostedEvents(&m_logLines, QEvent::MetaCall);
    m_thread.quit();
    // Waiting keeps this object alive until the server thread has ended, since that thread's
    // callbacks hold pointers to it.
    m_thread.wait();
}

// For example, " agents " becomes "/agents", and an empty or blank path becomes "/"; a leading
// slash already there is kept.
QString DeviceAgentServer::normalizePath(const QString &path)
{
    QString normalized = path.trimmed();
    if (normalized.isEmpty())
        return QStringLiteral("/");
    if (!normalized.startsWith(u'/'))
        normalized.prepend(u'/');
    return normalized;
}

void DeviceAgentServer::runOnServerThread(const std::function<void()> &work)
{
    // The server thread never waits for this one, so this cannot deadlock.
    QMetaObject::invokeMethod(m_connections, work, Qt::BlockingQueuedConnection);
}

// A call while running does nothing. m_startAsked stays set after a failed bind, so a later port
// change in applySettings tries start again.
std::optional<QString> DeviceAgentServer::start()
{
    if (m_isRunning)
        return std::nullopt;
    m_startAsked = true;
    DeviceAgentConnections::StartResult result;
    runOnServerThread([&] { result = m_connections->start(); });
    m_portWasTaken = result.portTaken;
    m_failure = result.error;
    if (result.error)
        return result.error;
    m_isRunning = true;
    m_listeningPort = result.port;
    return std::nullopt;
}

void DeviceAgentServer::followSettingsFile()
{
    if (!m_watch)
        m_watch = new DeviceAgentSettingsWatch([this](const DeviceAgentSettings &settings) { applySettings(settings); },
                                               [](const QString &line) { logMessage(line); }, this);
}

// Equal settings change nothing. The new settings always go to the server thread, but its start
// result is only used when the port moved.
void DeviceAgentServer::applySettings(const DeviceAgentSettings &settings)
{
    if (settings == m_settings)
        return;
    QStringList changed;
    if (settings.token != m_settings.token)
        changed << (settings.token.isEmpty() ? QStringLiteral("no token") : QStringLiteral("a new token"));
    if (settings.packageName != m_settings.packageName)
        changed << QStringLiteral("the headset game \"%1\"").arg(settings.packageName);
    const bool moves = settings.port != m_settings.port;
    if (moves)
        changed << QStringLiteral("port %1").arg(settings.port);
    // What was refused was the old token.
    if (settings.token != m_settings.token)
        m_refusalShown.stop();
    m_settings = settings;
    DeviceAgentConnections::StartResult result;
    runOnServerThread([&] { result = m_connections->applySettings(settings); });
    logMessage(QStringLiteral("Device agent settings: %1 taken from %2")
                   .arg(changed.join(QStringLiteral(", ")), DeviceAgentSettings::filePath()));
    // While running, the server thread moved its listening socket; a failed bind there leaves the
    // server stopped, with the error kept for the monitor.
    if (moves && m_isRunning) {
        m_portWasTaken = result.portTaken;
        m_failure = result.error;
        m_isRunning = !result.error;
        m_listeningPort = result.port;
        if (result.error)
            logMessage(QStringLiteral("Headset server cannot listen on its new port: ") + *result.error);
    } else if (moves && m_startAsked) {
        // The port asked for before could not be bound: the new one is tried now.
        start();
    }
    emit monitorChanged();
}

// The flag is cleared first, so a refusal arriving after this posts a new note. Each refusal
// restarts the timer: monitorChanged fires here when the notice appears, and again from the
// timeout when it lapses.
void DeviceAgentServer::noteTokenRefused()
{
    m_refusalPosted = false;
    const bool news = !m_refusalShown.isActive();
    m_refusalShown.start(kTokenRefusalShownMs);
    if (news)
        emit monitorChanged();
}

// Each setter below returns only once the server thread has applied the value, so any later call
// sees it.
void DeviceAgentServer::setHandshakeTimeout(int milliseconds)
{
    runOnServerThread([&] { m_connections->setHandshakeTimeout(milliseconds); });
}

void DeviceAgentServer::setMaxConnections(int count)
{
    runOnServerThread([&] { m_connections->setMaxConnections(count); });
}

void DeviceAgentServer::setMaxPlacesPerAddress(int count)
{
    runOnServerThread([&] { m_connections->setMaxPlacesPerAddress(count); });
}

void DeviceAgentServer::setAuthRetryDelay(int milliseconds)
{
    runOnServerThread([&] { m_connections->setAuthRetryDelay(milliseconds); });
}

void DeviceAgentServer::setAcceptPause(int milliseconds)
{
    runOnServerThread([&] { m_connections->setAcceptPause(milliseconds); });
}

void DeviceAgentServer::setAuthDeadline(int milliseconds)
{
    runOnServerThread([&] { m_connections->setAuthDeadline(milliseconds); });
}

void DeviceAgentServer::setMaxAuthFailureAddresses(int count)
{
    runOnServerThread([&] { m_connections->setMaxAuthFailureAddresses(count); });
}

void DeviceAgentServer::setSilenceLimits(int pingAfterMs, int letGoAfterMs)
{
    runOnServerThread([&] { m_connections->setSilenceLimits(pingAfterMs, letGoAfterMs); });
}

int DeviceAgentServer::connectionCount()
{
    int count = 0;
    runOnServerThread([&] { count = m_connections->connectionCount(); });
    return count;
}

void DeviceAgentServer::checkPeers()
{
    runOnServerThread([&] { m_connections->checkPeers(); });
}

void DeviceAgentServer::setOnDevicesUpdated(DevicesCallback callback, qint64 slotCount)
{
    m_onDevicesUpdated = std::move(callback);
    // A count above kMaxSlots is cut to it and a negative one to 0. The callback then gets the
    // whole table at once, news or not.
    m_slotCount = std::clamp<qint64>(slotCount, 0, DeviceAgentConnections::kMaxSlots);
    // A page that opens sees what the server has read, not a table up to one
    // hand-over period old. The wait is one message's handling at most.
    runOnServerThread([this] { m_connections->handOver(); });
    takeHandOver(true);
}

// With always set, the table goes out even without news. Changes are written into m_slots even
// when no callback is set, so a callback registered later still sees them.
void DeviceAgentServer::takeHandOver(bool always)
{
    QMap<qint64, DeviceInfoStruct> changes;
    bool hasNews = false;
    {
        QMutexLocker lock(&m_outbox->mutex);
        changes.swap(m_outbox->changes);
        hasNews = m_outbox->hasNews;
        m_outbox->hasNews = false;
        // Cleared under the lock, so the first change after this swap posts a new wake-up.
        m_outbox->wakePosted = false;
    }
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        m_slots[it.key() - 1] = it.value();
    if ((!hasNews && !always) || !m_onDevicesUpdated)
        return;
    // Empty slots carry the time of the table they are in.
    const QDateTime now = QDateTime::currentDateTime();
    // Only the first m_slotCount slots are handed out; a count of 0 gives an empty list.
    QList<DeviceInfoStruct> table = m_slots.first(m_slotCount);
    for (DeviceInfoStruct &slot : table) {
        if (!slot.hasData())
            slot.setLastUpdate(now);
    }
    // A copy: the receiver may register another callback while it runs.
    const DevicesCallback receiver = m_onDevicesUpdated;
    receiver(table);
}

// Every answer, even an early refusal, is queued back to this thread, so done never runs inside
// this call. A null done is skipped.
void DeviceAgentServer::launchApp(std::function<void(const LaunchResult &result)> done)
{
    auto answer = [this, done](LaunchResult result) {
        QMetaObject::invokeMethod(this, [done, result] {
            if (done)
                done(result);
        }, Qt::QueuedConnection);
    };
    const QString packageName = m_settings.packageName.trimmed();
    if (packageName.isEmpty()) {
        answer({0, LaunchResult::Failure::Argument, QStringLiteral("packageName must not be empty")});
        return;
    }
    qInfo().noquote() << QStringLiteral("launch ") + packageName;
    if (!m_isRunning) {
        answer({0, LaunchResult::Failure::State, QStringLiteral("Socket server is not running")});
        return;
    }
    // forceStopBeforeLaunch is always false here.
    const QString payload = writeOrderedJsonObject({{QStringLiteral("package"), packageName},
                                                    {QStringLiteral("forceStopBeforeLaunch"), false}});
    // Queued without waiting. On the server thread, launch sends to the authenticated sessions,
    // and their number comes back as the result.
    QMetaObject::invokeMethod(m_connections, [connections = m_connections, payload, answer] {
        answer({connections->launch(payload), LaunchResult::Failure::None, {}});
    }, Qt::QueuedConnection);
}
