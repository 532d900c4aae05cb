#pragma once
// The game server's start script while it runs, for the whole program: the
// run outlives the launch dialog and the games page, Start is not offered
// again until it has ended, and Stop ends it before the kill script runs.
#include <QObject>
#include <QPointer>

class ProcessJob;

class ServerStartRun : public QObject
{
    Q_OBJECT
public:
    static ServerStartRun *instance();

    // Follows `job`, the start script just started, until it ends.
    void follow(ProcessJob *job);
    bool isRunning() const { return !m_job.isNull(); }
    // Ends a start script that still runs, and what it started so far (the
    // job's kill()); false when none runs. A finished script's server is not
    // touched: the kill script stops it.
    bool stop();

signals:
    void changed();

private:
    using QObject::QObject;

    QPointer<ProcessJob> m_job;
};
