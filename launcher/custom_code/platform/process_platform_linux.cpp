#include "launcher/custom_code/platform/process_platform.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>

#include <cerrno>
#include <signal.h>
#include <unistd.h>

namespace process_platform {

bool prepareProcess(QProcess &process, const QString &path, const QStringList &arguments,
                    QString *)
{
    // A group of its own, so that a stop also reaches what a script started.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    // The version scripts carry their Windows names; a .bat that is not
    // executable here is a shell script and is handed to /bin/sh.
    const QFileInfo info(path);
    if (info.suffix().compare(QLatin1String("bat"), Qt::CaseInsensitive) == 0 && info.isFile()
        && !info.isExecutable()) {
        process.setProgram(QStringLiteral("/bin/sh"));
        process.setArguments(QStringList{path} + arguments);
        return true;
    }
    process.setProgram(path);
    process.setArguments(arguments);
    return true;
}

void stopProgram(QProcess &process, bool force)
{
    const pid_t pid = pid_t(process.processId());
    if (pid <= 0)
        return;
    const int signal = force ? SIGKILL : SIGTERM;
    // Just after the fork the child may not have its group yet.
    if (::kill(-pid, signal) != 0 && errno == ESRCH)
        ::kill(pid, signal);
}

void stopLeftovers(qint64 pid)
{
    // The group's id is not handed out again while a member lives, so this
    // reaches only what the program left.
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
}

std::unique_ptr<ConsoleOutputDecoder> newConsoleOutputDecoder()
{
    return std::make_unique<Utf8ConsoleOutputDecoder>();
}

} // namespace process_platform
