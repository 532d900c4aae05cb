#include "launcher/custom_code/actions/job.h"

#include <QPointer>

Job::Job(QObject *parent) : QObject(parent) {}

void Job::start()
{
    if (m_started || m_ended)
        return;
    m_started = true;
    doStart();
}

void Job::kill()
{
    if (m_ended || m_stopped)
        return;
    m_stopped = true;
    if (!m_started) {
        emitResult();
        return;
    }
    doKill();
}

void Job::emitResult()
{
    if (m_ended)
        return;
    m_ended = true;
    // Queued on the job itself: a job deleted meanwhile sends nothing.
    QMetaObject::invokeMethod(this, &Job::deliver, Qt::QueuedConnection);
}

void Job::deliver()
{
    JobResult &result = endResult();
    result.stopped = m_stopped;
    if (m_stopped)
        result.error.clear();
    // A receiver may delete the job.
    const QPointer<Job> self(this);
    sendFinished();
    if (self && m_autoDelete)
        deleteLater();
}
