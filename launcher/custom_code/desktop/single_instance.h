#pragma once
// One launcher per user on a PC: two would write one preferences store and
// both want the headsets' port. The first start listens on a local socket
// named after the per-user data folder (an abstract name on Linux, a pipe on
// Windows); a later start reaches it, asks it to show its window (on a page,
// when it names one) and leaves.
// Nothing is written to disk, so a full disk or a missing runtime folder
// leaves the guard on. Both sides count only a peer of this same user: when
// the name is not this user's (another user holds it, or it is bound and does
// not answer), the launcher listens on a socket inside its own (owner-only)
// data folder, where a later start of this user finds it.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when no other launcher answers (this one listens now). False when
    // another does; it has been asked to show its window, on the page
    // `route` (a route name) when that is not empty.
    bool acquire(const QString &route = {});
    // How long a later start of this user has to say what it wants; tests
    // change it.
    static inline std::chrono::milliseconds requestTime{2000};
    // The route names a later start may ask for; any other is ignored.
    void setRoutes(const QStringList &names) { m_routes = names; }

    // The abstract name (the pipe's on Windows) and the socket in the data
    // folder used when that name is not this user's.
    QString name() const { return m_name; }
    QString fallbackPath() const;
    // What acquire() saw that the day log should say (the name not this
    // user's), once the day log is there; empty when all went as usual.
    QString notice() const { return m_notice; }
    // Connections of another user ignored so far.
    int ignoredPeers() const { return m_ignored; }

Q_SIGNALS:
    // A later start of this user asked for this launcher's window, on the
    // page `route` (one of setRoutes') or, when empty, as it is.
    void activationRequested(const QString &route);

private:
    bool listen();
    bool listenInDataFolder();
    QLocalServer *makeServer(bool abstract);
    bool askRunningInstance();
    bool ask(const QString &name, bool abstract);
    void ignoreStranger();
    void readRequest(QLocalSocket *socket);
    QString routeAsked(const QByteArray &request, bool whole) const;

    QString m_dataFolder;
    QString m_name;
    QString m_notice;
    QByteArray m_request;
    QStringList m_routes;
    QLocalServer *m_server = nullptr;
    QLocalServer *m_fallback = nullptr;
    // The name is bound and its queue full: waiting for it again is no use.
    bool m_nameStalled = false;
    int m_strangers = 0;
    int m_ignored = 0;
    QElapsedTimer m_strangerLog;
};
