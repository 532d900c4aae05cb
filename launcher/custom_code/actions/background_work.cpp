#include "launcher/custom_code/actions/background_work.h"

void WorkerPoolDeleter::operator()(QThreadPool *pool) const
{
    if (!pool)
        return;
    pool->clear();
    // Work in hand sees its job's stop flag at the next chunk; someone else waits for that.
    QThreadPool::globalInstance()->start([pool] {
        pool->waitForDone();
        delete pool;
    });
}

WorkerPool makeWorkerPool()
{
    WorkerPool pool(new QThreadPool);
    pool->setMaxThreadCount(1);
    return pool;
}
