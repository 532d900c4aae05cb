/*
 * Connects the devices page to the single DeviceAgentServer instance: it starts the server,
 * registers the receiver of the slot table, reads the listening state and token refusals, follows
 * changes, and launches the app. Answers to the page are queued on the event loop, on `context` or
 * on the application object when there is none.
 */
#include "launcher/custom_code/device_agent_server/device_agent_actions.h"

#include "launcher/custom_code/device_agent_server/device_agent_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QPointer>

namespace {

template<typename Fn>
void deliver(QObject *context, Fn &&fn)
{
    // A null context falls back to the application object, so `done` still runs queued on a later
    // turn, never inside the caller's stack.
    QMetaObject::invokeMethod(context ? context : QCoreApplication::instance(), std::forward<Fn>(fn),
                              Qt::QueuedConnection);
}

} // namespace

void startDeviceMonitor(QObject *context, std::function<void(std::optional<DeviceMonitorFailure> failure)> done)
{
    DeviceAgentServer *server = DeviceAgentServer::instance();
    std::optional<DeviceMonitorFailure> failure;
    // start() gives the bind error or no value, and the failure also carries the configured port
    // and whether it was taken.
    if (const std::optional<QString> error = server->start())
        failure = DeviceMonitorFailure{server->configuredPort(), server->portWasTaken(), *error};
    deliver(context, [done = std::move(done), failure] {
        if (done)
            done(failure);
    });
}

void setDeviceAgenHandler(QObject *context, qint64 slotCount,
                          std::function<void(const QList<DeviceInfoStruct> &table)> callback)
{
    DeviceAgentServer *server = DeviceAgentServer::instance();
    // The slot count is still passed on when the receiver is cleared.
    if (!callback) {
        server->setOnDevicesUpdated({}, slotCount);
        return;
    }
    // The server does not wait for the page: each table is queued to it.
    QPointer<QObject> guard(context);
    server->setOnDevicesUpdated(
        [guard, callback = std::move(callback)](const QList<DeviceInfoStruct> &table) {
            // The guard is tested when the server calls, and the table is captured by value into
            // the queued call.
            if (guard)
                QMetaObject::invokeMethod(guard, [guard, callback, table] { callback(table); },
                                          Qt::QueuedConnection);
        },
        slotCount);
}

bool isDeviceMonitorActive()
{
    return DeviceAgentServer::instance()->isRunning();
}

std::optional<DeviceMonitorFailure> deviceMonitorFailure()
{
    const DeviceAgentServer *server = DeviceAgentServer::instance();
    if (const std::optional<QString> error = server->failure())
        return DeviceMonitorFailure{server->configuredPort(), server->portWasTaken(), *error};
    return std::nullopt;
}

std::optional<TokenRefusal> deviceTokenRefusal()
{
    const DeviceAgentServer *server = DeviceAgentServer::instance();
    if (!server->refusesTokens())
        return std::nullopt;
    // The path is shown with the platform's separators.
    return TokenRefusal{QDir::toNativeSeparators(DeviceAgentSettings::filePath()), server->tokenIsEmpty()};
}

void followDeviceMonitor(QObject *context, std::function<void()> changed)
{
    QObject::connect(DeviceAgentServer::instance(), &DeviceAgentServer::monitorChanged, context,
                     [changed = std::move(changed)] { changed(); });
}

void launchDeviceApp(QObject *context, std::function<void(std::optional<QString> error)> done)
{
    QPointer<QObject> guard(context);
    // This separates a null context, for which `done` always runs, from one destroyed before the
    // launch result came, for which the result is dropped.
    const bool hasContext = context != nullptr;
    DeviceAgentServer::instance()->launchApp([guard, hasContext, done = std::move(done)](
                                                 const DeviceAgentServer::LaunchResult &result) {
        if ((hasContext && !guard) || !done)
            return;
        // Any failure other than None passes its error text on.
        done(result.failure == DeviceAgentServer::LaunchResult::Failure::None ? std::nullopt
                                                                               : std::optional<QString>(result.error));
    });
}
