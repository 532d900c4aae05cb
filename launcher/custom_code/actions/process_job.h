#pragma once
// One run of a program of a game version (start and stop scripts, the admin
// client, the install script): streams its output and ends with its exit
// code. The job reads no app state; the caller keeps what it needs of the end.
#include "launcher/custom_code/actions/job.h"

#include <QProcess>
#include <QString>
#include <QTimer>
#include <memory>

namespace process_platform {
class ConsoleOutputDecoder;
}

struct ProcessInput
{
    QString program;
    // Split at every single blank, no quoting ("" gives no arguments).
    QString arguments;
    // "" keeps the launcher's own working directory.
    QString workingFolder;
};

// error: "Error: could not start <program>: <reason>" when it could not be
// started; empty otherwise.
struct ProcessResult : JobResult
{
    // -1 for a crash, a kill or a program that could not be started.
    int exitCode = -1;
};

// A Job (job.h): output() gets each chunk of standard output trimmed, and
// each chunk of standard error as "ERROR: " plus the trimmed chunk, all before
// finished. kill() ends the program and what it started (terminate, then kill
// after a short grace); no output comes after it, and finished (stopped) comes
// once the program has ended. The game's programs are never killed, the kill
// script stops the game. Deleting a running job stops its program at once.
class ProcessJob : public Job
{
    Q_OBJECT
public:
    explicit ProcessJob(ProcessInput input, QObject *parent = nullptr);
    ~ProcessJob() override;

    // The started program's id, 0 before it runs.
    qint64 processId() const { return m_process.processId(); }

Q_SIGNALS:
    void output(const QString &text);
    void finished(const ProcessResult &result);

private:
    void doStart() override;
    void doKill() override;
    JobResult &endResult() override { return m_result; }
    void sendFinished() override { Q_EMIT finished(m_result); }
    void readStdout();
    void readStderr();
    void failToStart(const QString &reason);
    void programEnded(int exitCode, QProcess::ExitStatus status);
    void end(const ProcessResult &result);

    ProcessInput m_input;
    std::unique_ptr<process_platform::ConsoleOutputDecoder> m_stdoutDecoder;
    std::unique_ptr<process_platform::ConsoleOutputDecoder> m_stderrDecoder;
    QProcess m_process;
    QTimer m_grace;
    qint64 m_killedId = 0;
    ProcessResult m_result;
};
