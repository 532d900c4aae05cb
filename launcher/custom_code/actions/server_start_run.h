#pragma once
// The game server's start script while it runs, for the whole program: the
// run outlives the launch dialog and the games page, Start is not offered
// again until it has ended, and Stop ends it before the kill script runs.
#include <QObject>
#include <QPointer>
#include <functional>

class ProcessJob;

class ServerStartRun : public QObject
{
    Q_OBJECT
public:
    static ServerStartRun *instance();

    // Follows `job`, the start script just started, until its finished.
    void follow(ProcessJob *job);
    // Until the job's finished, also while a stop waits for it: a killed
    // script has a grace before it is killed outright.
    bool isRunning() const { return m_job != nullptr; }
    // Ends a start script that still runs, and what it started so far (the
    // job's kill()); afterEnd runs once the job's finished has come, while
    // context (this run when none is given) lives. False when none runs: afterEnd is not
    // kept then. A stop while one waits keeps the first afterEnd. A finished
    // script's server is not touched: the kill script stops it.
    bool stop(QObject *context = nullptr, std::function<void()> afterEnd = {});

signals:
    void changed();

private:
    using QObject::QObject;
    void ended(ProcessJob *job);

    ProcessJob *m_job = nullptr;
    bool m_stopping = false;
    QPointer<QObject> m_afterEndContext;
    std::function<void()> m_afterEnd;
};
