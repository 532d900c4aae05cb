#include "qv_commons/background_work.h"

void WorkerPoolDeleter::operator()(QThreadPool *pool) const
{
    if (!pool)
        return;
    pool->clear();
    // While the program runs, work in hand sees its job's stop flag at the
    // next chunk and someone else waits for that. On the way out (the global
    // pool is gone with the application) that one chunk is waited for here.
    if (QCoreApplication::instance() && !QCoreApplication::closingDown()) {
        QThreadPool::globalInstance()->start([pool] {
            pool->waitForDone();
            delete pool;
        });
        return;
    }
    delete pool;
}

WorkerPool makeWorkerPool()
{
    WorkerPool pool(new QThreadPool);
    pool->setMaxThreadCount(1);
    return pool;
}
