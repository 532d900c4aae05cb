#pragma once
// The one shape of the launcher's long work: a version's sync (SyncFilesJob),
// a program run (ProcessJob) and a download of files (DownloadFilesJob).
//
// - Its inputs are one value handed to the constructor; it reads and writes
//   no app state: its caller stores the result.
// - start() begins it, once; a later call does nothing.
// - It reports progress through one signal of its own (progressChanged, or
//   output for a program).
// - It ends with its finished(result) exactly once; the result is a JobResult
//   plus the job's own figures. Callers connect before start().
// - kill() stops it. Nothing but that one finished comes after a kill of a
//   started job, with result.stopped set; it may come inside kill() or later
//   from the event loop.
#include <QObject>
#include <QString>

// What every job's result says about how it ended.
struct JobResult
{
    // Ended by kill() before its work was done.
    bool stopped = false;
    // Why it failed; empty when it did not (a stop is no failure).
    QString error;
};

class Job : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual void kill() = 0;
};
