/*
 * Starts a program and passes its decoded output and its exit to callbacks through a self-owning
 * LaunchedProcess. That object has no parent and drives one QProcess. It reports one end, either a
 * start failure or the exit code, and then deletes itself, taking the QProcess with it. Once a
 * given context has been destroyed, every callback is skipped; with no context, delivery always
 * happens.
 */
#include "launcher/custom_code/actions/launch_process.h"

#include "launcher/custom_code/platform/process_platform.h"

#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QProcess>

namespace {

// One running program: owns the QProcess until its exit has been reported.
class LaunchedProcess : public QObject
{
public:
    LaunchedProcess(QObject *context, ProcessTextCallback onOutput, ProcessTextCallback onError,
                    std::function<void(int)> done)
        : m_context(context)
        , m_onOutput(std::move(onOutput))
        , m_onError(std::move(onError))
        , m_done(std::move(done))
        , m_stdoutDecoder(process_platform::newConsoleOutputDecoder())
        , m_stderrDecoder(process_platform::newConsoleOutputDecoder())
    {
        // Each pipe has its own decoder, so standard output and standard error are decoded
        // separately.
        connect(&m_process, &QProcess::readyReadStandardOutput, this, &LaunchedProcess::readStdout);
        connect(&m_process, &QProcess::readyReadStandardError, this, &LaunchedProcess::readStderr);
        // Only a failure to start is handled here; a crash or any other end arrives through
        // finished.
        connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                failToStart(m_process.errorString());
        });
        connect(&m_process, &QProcess::finished, this, &LaunchedProcess::finish);
    }

    void start(const QString &path, const QStringList &arguments)
    {
        m_path = path;
        QString error;
        // prepareProcess sets the program and arguments on m_process, and start() without
        // arguments runs what it set. A refusal here is reported before launchProcess returns, so
        // callbacks can run inside that call.
        if (!process_platform::prepareProcess(m_process, path, arguments, &error)) {
            failToStart(error);
            return;
        }
        m_process.start();
    }

private:
    // m_hadContext records whether a context was given at all. With a null context, output is
    // always delivered; with a context that has since been destroyed, nothing is.
    bool contextAlive() const { return m_hadContext ? !m_context.isNull() : true; }

    void output(const QString &text)
    {
        if (m_onOutput && contextAlive())
            m_onOutput(text);
    }

    void readStdout()
    {
        const QString text = m_stdoutDecoder->decode(m_process.readAllStandardOutput());
        if (!text.isEmpty())
            output(text.trimmed());
    }

    void readStderr()
    {
        const QString text = m_stderrDecoder->decode(m_process.readAllStandardError());
        if (!text.isEmpty())
            output(QStringLiteral("ERROR: ") + text.trimmed());
    }

    void failToStart(const QString &reason)
    {
        // m_finished makes the first reported end win; a later start failure or exit is ignored.
        if (m_finished)
            return;
        m_finished = true;
        if (contextAlive()) {
            // The system's reason alone ("execvp: Permission denied") does not
            // say which program it was about.
            if (m_onError)
                m_onError(QStringLiteral("Error: could not start %1: %2").arg(QDir::toNativeSeparators(m_path), reason));
            if (m_done)
                m_done(-1);
        }
        // deleteLater runs even when nothing was delivered, so the object never outlives its
        // report.
        deleteLater();
    }

    void finish(int exitCode, QProcess::ExitStatus status)
    {
        if (m_finished)
            return;
        m_finished = true;
        // What is still in the pipes belongs to the run and comes before the code.
        readStdout();
        readStderr();
        if (m_done && contextAlive())
            m_done(status == QProcess::CrashExit ? -1 : exitCode);
        deleteLater();
    }

    QPointer<QObject> m_context;
    bool m_hadContext = !m_context.isNull();
    ProcessTextCallback m_onOutput;
    ProcessTextCallback m_onError;
    std::function<void(int)> m_done;
    std::unique_ptr<process_platform::ConsoleOutputDecoder> m_stdoutDecoder;
    std::unique_ptr<process_platform::ConsoleOutputDecoder> m_stderrDecoder;
    QProcess m_process;
    QString m_path;
    bool m_finished = false;
};

} // namespace

void launchProcess(const QString &path, const QString &arguments, QObject *context,
                   ProcessTextCallback onOutput, ProcessTextCallback onError,
                   std::function<void(int exitCode)> done)
{
    qInfo().noquote() << QStringLiteral("launch ") + path + u' ' + arguments;
    // Split at every single blank, no quoting: two blanks give an empty argument.
    const QStringList argumentList = arguments.isEmpty() ? QStringList() : arguments.split(u' ');
    // The object has no parent and deletes itself after its one report.
    auto *launched = new LaunchedProcess(context, std::move(onOutput), std::move(onError),
                                         std::move(done));
    launched->start(path, argumentList);
}
