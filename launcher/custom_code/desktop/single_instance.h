#pragma once
// One launcher per user on a PC: two would write one preferences store and
// both want the headsets' port. The first start listens on a local socket
// named after the per-user data folder (an abstract name on Linux, a pipe on
// Windows); a later start reaches it, asks it to show its window and leaves.
// Nothing is written to disk, so a full disk or a missing runtime folder
// leaves the guard on.
#include <QObject>
#include <QString>

class QLocalServer;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when no other launcher answers (this one listens now). False when
    // another does; it has been asked to show its window.
    bool acquire();

Q_SIGNALS:
    // A later start asked for this launcher's window.
    void activationRequested();

private:
    bool listen();
    bool askRunningInstance() const;

    QString m_name;
    QLocalServer *m_server = nullptr;
};
