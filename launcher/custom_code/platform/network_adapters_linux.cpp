/*
 * Counts the interfaces that are up and running and are not loopback, right away. The result goes
 * through a queued call on context, so done still runs later on the event loop.
 */
#include "launcher/custom_code/platform/network_adapters.h"

#include <QMetaObject>
#include <QNetworkInterface>

namespace network_adapters {

void countAdaptersUp(QObject *context, std::function<void(CountResult)> done)
{
    int count = 0;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack))
            ++count;
    }
    CountResult result;
    result.count = count;
    // If context is destroyed before the queued call runs, the call is dropped. The status is
    // always Ok here.
    QMetaObject::invokeMethod(
        context, [done = std::move(done), result] { done(result); }, Qt::QueuedConnection);
}

} // namespace network_adapters
