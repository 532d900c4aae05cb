/*
 * Tracks the start-script job running for the whole program: follow() takes a new job, stop()
 * kills it and keeps a callback, and ended(), on the job's finished or destroyed, clears the
 * state, emits changed, then runs the callback if its context still lives.
 */
#include "launcher/custom_code/actions/server_start_run.h"

#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/process_job.h"

#include <QCoreApplication>

ServerStartRun *ServerStartRun::instance()
{
    static QPointer<ServerStartRun> run;
    if (!run)
        run = new ServerStartRun(QCoreApplication::instance());
    return run;
}

void ServerStartRun::follow(ProcessJob *job)
{
    // A new job drops any stop still waiting on the old one, and that stop's afterEnd never runs.
    if (m_job)
        m_job->disconnect(this);
    m_job = job;
    m_stopping = false;
    m_afterEndContext = nullptr;
    m_afterEnd = nullptr;
    connect(job, &ProcessJob::finished, this, [this, job] { ended(job); });
    // A job deleted before its end sends no finished.
    connect(job, &QObject::destroyed, this, [this, job] { ended(job); });
    emit changed();
}

bool ServerStartRun::stop(QObject *context, std::function<void()> afterEnd)
{
    if (!m_job)
        return false;
    if (m_stopping) {
        logMessage(QStringLiteral("Stop: the start script is still ending"));
        return true;
    }
    m_stopping = true;
    m_afterEndContext = context ? context : this;
    m_afterEnd = std::move(afterEnd);
    logMessage(QStringLiteral("Stop: ending the start script that still runs (process %1)").arg(m_job->processId()));
    m_job->kill();
    return true;
}

void ServerStartRun::ended(ProcessJob *job)
{
    // A finished followed by destroyed calls this twice; the first call clears m_job, so the
    // second returns here.
    if (job != m_job)
        return;
    job->disconnect(this);
    m_job = nullptr;
    // Cleared before changed is emitted, so slots see no old stop pending.
    const bool stopped = std::exchange(m_stopping, false);
    const QPointer<QObject> context = std::exchange(m_afterEndContext, nullptr);
    const std::function<void()> afterEnd = std::exchange(m_afterEnd, nullptr);
    if (stopped)
        logMessage(QStringLiteral("Stop: the start script has ended"));
    emit changed();
    if (afterEnd && context)
        afterEnd();
}
