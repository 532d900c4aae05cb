#include "launcher/custom_code/actions/process_job.h"

#include "launcher/custom_code/platform/process_platform.h"

#include <QDebug>
#include <QDir>

namespace {
// What a killed program gets to end on its own before it is killed outright.
constexpr int kGraceMs = 2000;
} // namespace

ProcessJob::ProcessJob(ProcessInput input, QObject *parent)
    : Job(parent)
    , m_input(std::move(input))
    , m_stdoutDecoder(process_platform::newConsoleOutputDecoder())
    , m_stderrDecoder(process_platform::newConsoleOutputDecoder())
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &ProcessJob::readStdout);
    connect(&m_process, &QProcess::readyReadStandardError, this, &ProcessJob::readStderr);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            failToStart(m_process.errorString());
    });
    connect(&m_process, &QProcess::finished, this, &ProcessJob::programEnded);
    m_grace.setSingleShot(true);
    m_grace.setInterval(kGraceMs);
    connect(&m_grace, &QTimer::timeout, this, [this] { process_platform::stopProgram(m_process, true); });
}

ProcessJob::~ProcessJob()
{
    // Nothing reaches the half-destroyed job while the program is waited for.
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        process_platform::stopProgram(m_process, true);
        m_process.waitForFinished(5000);
    }
}

void ProcessJob::doStart()
{
    qInfo().noquote() << QStringLiteral("launch ") + m_input.program + u' ' + m_input.arguments;
    // Split at every single blank, no quoting: two blanks give an empty argument.
    const QStringList arguments = m_input.arguments.isEmpty() ? QStringList() : m_input.arguments.split(u' ');
    if (!m_input.workingFolder.isEmpty())
        m_process.setWorkingDirectory(m_input.workingFolder);
    QString error;
    if (!process_platform::prepareProcess(m_process, m_input.program, arguments, &error)) {
        failToStart(error);
        return;
    }
    m_process.start();
}

void ProcessJob::doKill()
{
    if (m_process.state() == QProcess::NotRunning) {
        // Its failed start not yet reported: nothing to wait for.
        end(ProcessResult{});
        return;
    }
    m_killedId = m_process.processId();
    process_platform::stopProgram(m_process, false);
    m_grace.start();
}

void ProcessJob::readStdout()
{
    const QString text = m_stdoutDecoder->decode(m_process.readAllStandardOutput());
    if (!text.isEmpty() && !isStopped() && !hasEnded())
        Q_EMIT output(text.trimmed());
}

void ProcessJob::readStderr()
{
    const QString text = m_stderrDecoder->decode(m_process.readAllStandardError());
    if (!text.isEmpty() && !isStopped() && !hasEnded())
        Q_EMIT output(QStringLiteral("ERROR: ") + text.trimmed());
}

void ProcessJob::failToStart(const QString &reason)
{
    // The system's reason alone ("execvp: Permission denied") does not say
    // which program it was about.
    ProcessResult result;
    result.error = QStringLiteral("Error: could not start %1: %2").arg(QDir::toNativeSeparators(m_input.program), reason);
    end(result);
}

void ProcessJob::programEnded(int exitCode, QProcess::ExitStatus status)
{
    m_grace.stop();
    // A script that ended on the stop may leave what it started.
    if (isStopped())
        process_platform::stopLeftovers(m_killedId);
    // What is still in the pipes belongs to the run and comes before the code.
    readStdout();
    readStderr();
    ProcessResult result;
    result.exitCode = status == QProcess::CrashExit ? -1 : exitCode;
    end(result);
}

void ProcessJob::end(const ProcessResult &result)
{
    if (hasEnded())
        return;
    // A stopped run tells no code, whatever the program did meanwhile.
    m_result = isStopped() ? ProcessResult{} : result;
    emitResult();
}
