#pragma once
// The fetches of one network manager that hold or wait for a connection to
// each host. It lives as the manager's child: going with it, it ends the
// fetches still waiting.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;

namespace qv {

class HttpFetch;

class HostQueue : public QObject
{
public:
    explicit HostQueue(QNetworkAccessManager *network);
    ~HostQueue() override;

    // The manager's queue, made on first use.
    static HostQueue *of(QNetworkAccessManager *network);

    // Sends the fetch now or once one of the host's connections frees.
    void enter(HttpFetch *fetch);
    void leave(HttpFetch *fetch);

private:
    QHash<QString, int> m_running;
    QHash<QString, QList<QPointer<HttpFetch>>> m_waiting;
};

} // namespace qv
