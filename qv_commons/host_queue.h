#pragma once
// The requests of one network manager that hold or wait for a connection to
// each host. It lives as the manager's child: going with it, it ends the
// requests still waiting.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QNetworkAccessManager;

namespace qv {

// What the queue asks of a request that waits its turn for its host.
class HostQueueEntry : public QObject
{
public:
    using QObject::QObject;
    // Where it goes, as "scheme://host:port".
    virtual QString queueHost() const = 0;
    // An entry that ended while it waited is passed over.
    virtual bool queueEnded() const = 0;
    // Its turn: one of the host's connections is its own until it leaves.
    virtual void sendNow() = 0;
    // The queue goes (with its manager) before the entry's turn came.
    virtual void queueGone() = 0;
};

class HostQueue : public QObject
{
public:
    // Requests to one host on the wire at once: what Qt sends, the rest wait here.
    static constexpr int kPerHost = 6;

    explicit HostQueue(QNetworkAccessManager *network);
    ~HostQueue() override;

    // The manager's queue, made on first use.
    static HostQueue *of(QNetworkAccessManager *network);

    // Sends the entry now or once one of its host's connections frees.
    void enter(HostQueueEntry *entry);
    // The entry is done with its connection, or no longer waits for one.
    void leave(HostQueueEntry *entry);

private:
    QHash<QString, int> m_running;
    QHash<QString, QList<QPointer<HostQueueEntry>>> m_waiting;
    QSet<const HostQueueEntry *> m_onWire;
};

} // namespace qv
