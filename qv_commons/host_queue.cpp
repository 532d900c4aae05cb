/*
 * Caps how many requests of one network manager are on the wire to each host at once, and holds
 * the rest in per-host lists in arrival order. enter either counts a slot and sends the entry, or
 * appends it to its host's list. leave frees the slot, if the entry had one, and hands it on to
 * the next waiting entry. m_onWire records which entries hold a slot, so that leave knows whether
 * one is freed.
 */
#include "qv_commons/host_queue.h"

#include <QNetworkAccessManager>

#include <utility>

namespace qv {

namespace {
constexpr char kQueueProperty[] = "qv_httpHostQueue";
}

HostQueue::HostQueue(QNetworkAccessManager *network) : QObject(network) {}

HostQueue::~HostQueue()
{
    for (auto &entries : m_waiting)
        for (const QPointer<HostQueueEntry> &entry : std::exchange(entries, {}))
            if (entry)
                entry->queueGone();
}

HostQueue *HostQueue::of(QNetworkAccessManager *network)
{
    // The queue is kept as a dynamic property of the manager and made its child, so one queue
    // serves each manager and goes when the manager does.
    auto *queue = static_cast<HostQueue *>(network->property(kQueueProperty).value<QObject *>());
    if (!queue) {
        queue = new HostQueue(network);
        network->setProperty(kQueueProperty, QVariant::fromValue<QObject *>(queue));
    }
    return queue;
}

void HostQueue::enter(HostQueueEntry *entry)
{
    const QString host = entry->queueHost();
    if (m_running.value(host) < kPerHost) {
        ++m_running[host];
        m_onWire.insert(entry);
        entry->sendNow();
    } else {
        m_waiting[host].append(entry);
    }
}

void HostQueue::leave(HostQueueEntry *entry)
{
    const QString host = entry->queueHost();
    // An entry that never got a slot only leaves its host's list; no count changes and no waiting
    // entry is started.
    if (!m_onWire.remove(entry)) {
        m_waiting[host].removeAll(entry);
        return;
    }
    int &running = m_running[host];
    --running;
    auto &waiting = m_waiting[host];
    while (!waiting.isEmpty() && running < kPerHost) {
        const QPointer<HostQueueEntry> next = waiting.takeFirst();
        if (!next || next->queueEnded())
            continue;
        ++running;
        m_onWire.insert(next);
        // Not from inside the finished entry's own signal handling.
        QMetaObject::invokeMethod(next, [next] {
            if (next)
                next->sendNow();
        }, Qt::QueuedConnection);
    }
}

} // namespace qv
