#include "qv_commons/host_queue.h"

#include "qv_commons/http_fetch.h"

#include <QNetworkAccessManager>

#include <utility>

namespace qv {

namespace {
constexpr char kQueueProperty[] = "qv_httpHostQueue";
}

HostQueue::HostQueue(QNetworkAccessManager *network) : QObject(network) {}

HostQueue::~HostQueue()
{
    for (auto &fetches : m_waiting)
        for (const QPointer<HttpFetch> &fetch : std::exchange(fetches, {}))
            if (fetch)
                fetch->abandon();
}

HostQueue *HostQueue::of(QNetworkAccessManager *network)
{
    auto *queue = static_cast<HostQueue *>(network->property(kQueueProperty).value<QObject *>());
    if (!queue) {
        queue = new HostQueue(network);
        network->setProperty(kQueueProperty, QVariant::fromValue<QObject *>(queue));
    }
    return queue;
}

void HostQueue::enter(HttpFetch *fetch)
{
    if (m_running.value(fetch->m_host) < HttpFetch::kPerHost) {
        ++m_running[fetch->m_host];
        fetch->m_onWire = true;
        fetch->send();
    } else {
        m_waiting[fetch->m_host].append(fetch);
    }
}

void HostQueue::leave(HttpFetch *fetch)
{
    if (!fetch->m_onWire) {
        m_waiting[fetch->m_host].removeAll(fetch);
        return;
    }
    fetch->m_onWire = false;
    int &running = m_running[fetch->m_host];
    --running;
    auto &waiting = m_waiting[fetch->m_host];
    while (!waiting.isEmpty() && running < HttpFetch::kPerHost) {
        const QPointer<HttpFetch> next = waiting.takeFirst();
        if (!next || next->m_ended)
            continue;
        ++running;
        next->m_onWire = true;
        // Not from inside the finished fetch's own signal handling.
        QMetaObject::invokeMethod(next, [next] {
            if (next)
                next->send();
        }, Qt::QueuedConnection);
    }
}

} // namespace qv
