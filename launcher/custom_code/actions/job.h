#pragma once
// The one shape of the launcher's long work: a version's sync (SyncFilesJob),
// a program run (ProcessJob), a download of files (DownloadFilesJob) and the
// launcher update's download (UpdateDownload).
//
// - Its inputs are one value handed to the constructor; it reads and writes
//   no app state: its caller stores the result.
// - start() begins it, once; a later call, or one after kill(), does nothing.
// - It reports progress through one signal of its own, progressChanged(value)
//   (output(text) for a program).
// - It ends with its finished(result) exactly once, sent by this base from the
//   event loop: never inside start(), kill() or a receiver of the job's other
//   signals. The result is a JobResult plus the job's own figures. Nothing of
//   the job comes after finished.
// - kill() is this base's: it marks the job stopped and asks the job to stop
//   (doKill()); the one finished follows, with stopped set and no error, once
//   the work has stopped (a program once it has ended). A kill before start()
//   ends the same way; a kill after the job's end is fixed changes nothing.
// - Ownership: a job deletes itself (deleteLater) once its finished has been
//   sent, unless its holder called setAutoDelete(false) before start(); that
//   holder deletes it. Deleting a job at any time stops its work at once and
//   sends nothing. A holder follows a job until its finished, never only
//   until it asked for a stop.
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
    explicit Job(QObject *parent = nullptr);

    void start();
    void kill();

    // Whether the job deletes itself once finished has been sent (the default).
    void setAutoDelete(bool autoDelete) { m_autoDelete = autoDelete; }
    bool isStarted() const { return m_started; }
    // kill() came before the job's end was fixed.
    bool isStopped() const { return m_stopped; }
    // The job's end is fixed: its finished is on its way or was sent.
    bool hasEnded() const { return m_ended; }

protected:
    // The job's work has ended (or, after a kill, has stopped): the base sends
    // finished from the event loop. Only the first call counts.
    void emitResult();

private:
    // Begins the work; called once, by start().
    virtual void doStart() = 0;
    // Stops the work of a started job that has not ended; it calls
    // emitResult() once nothing more of the work can happen (at once or later).
    virtual void doKill() = 0;
    // The result finished carries; the base sets stopped (and clears error) on
    // it just before sendFinished().
    virtual JobResult &endResult() = 0;
    // Emits the job's own finished(result); called once, by the base.
    virtual void sendFinished() = 0;

    void deliver();

    bool m_started = false;
    bool m_stopped = false;
    bool m_ended = false;
    bool m_autoDelete = true;
};
