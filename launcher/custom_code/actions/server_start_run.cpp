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
    if (m_job)
        m_job->disconnect(this);
    m_job = job;
    // A job deletes itself once it has ended, whichever way.
    connect(job, &QObject::destroyed, this, [this] {
        m_job = nullptr;
        emit changed();
    });
    emit changed();
}

bool ServerStartRun::stop()
{
    if (!m_job)
        return false;
    ProcessJob *job = m_job;
    m_job = nullptr;
    job->disconnect(this);
    logMessage(QStringLiteral("Stop: ending the start script that still runs (process %1)").arg(job->processId()));
    job->kill();
    emit changed();
    return true;
}
