#pragma once
// One launcher per user on a PC: two would write one preferences store and
// both want the headsets' port. The first start holds a lock file in the
// per-user data folder and listens for later starts; a later start asks it to
// show its window and leaves.
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when no other launcher holds the lock (this one holds it now).
    // False when another does; it has been asked to show its window.
    bool acquire();

Q_SIGNALS:
    // A later start asked for this launcher's window.
    void activationRequested();

private:
    void listen();
    void askRunningInstance() const;

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
