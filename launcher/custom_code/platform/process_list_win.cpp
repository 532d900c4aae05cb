/*
 * Asks tasklist, filtered to the image name, and reports found when its decoded output contains
 * that name. The QProcess is created without a parent, and deliver both schedules its deletion
 * and, through a QPointer, calls `done` only while `context` still exists. A start failure reports
 * the error text, while an abnormal or non-zero exit reports "not found" with no error.
 */
#include "launcher/custom_code/platform/process_list.h"

#include "launcher/custom_code/platform/process_platform.h"

#include <QPointer>
#include <QProcess>

namespace process_list {

void findProcessByImageName(const QString &imageName, QObject *context,
                            std::function<void(SearchResult)> done)
{
    auto *process = new QProcess;
    QPointer<QObject> guard(context);
    auto deliver = [process, guard, done](SearchResult result) {
        process->deleteLater();
        if (guard)
            done(result);
    };
    // Only FailedToStart delivers here, because a process that never started emits no finished
    // signal; other errors are left to the finished handler.
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, deliver](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             deliver({false, process->errorString()});
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, deliver, imageName](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0) {
                             deliver({false, {}});
                             return;
                         }
                         const QString output =
                             process_platform::newConsoleOutputDecoder()->decode(process->readAllStandardOutput());
                         // The contains check matches the name anywhere in the output, a longer
                         // name containing it included.
                         deliver({output.contains(imageName, Qt::CaseSensitive), {}});
                     });
    // tasklist is a program of its own, so it needs no command interpreter.
    process->start(QStringLiteral("tasklist"),
                   {QStringLiteral("/FI"), QStringLiteral("IMAGENAME eq ") + imageName});
}

} // namespace process_list
