#pragma once
// Runs a function on a worker pool and hands its result back on the thread of
// a context object. When the context goes first, the result is dropped.
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent>
#include <functional>
#include <memory>

// A job's own one-thread worker. Dropping it never waits: work still running
// (a file read in hand) finishes on its own and the pool is freed after it.
struct WorkerPoolDeleter
{
    void operator()(QThreadPool *pool) const;
};
using WorkerPool = std::unique_ptr<QThreadPool, WorkerPoolDeleter>;
WorkerPool makeWorkerPool();

template<typename Result, typename Work>
void runInBackground(QThreadPool *pool, QObject *context, Work work, std::function<void(Result)> done)
{
    QObject *owner = context ? context : QCoreApplication::instance();
    // The watcher is a child of the context, so it dies with it and the
    // finished signal then reaches no one.
    auto *watcher = new QFutureWatcher<Result>(owner);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, owner, [watcher, done] {
        watcher->deleteLater();
        if (done)
            done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(pool, std::move(work)));
}
