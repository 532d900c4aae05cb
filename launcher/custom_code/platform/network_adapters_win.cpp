/*
 * Runs a PowerShell command that counts the adapters whose Status is Up, then parses what it
 * prints. runQuery tries the shells in order. When one cannot be started, its process is deleted
 * and the rest are tried. Otherwise the first outcome is delivered once. The process has no parent
 * and deletes itself through deleteLater. The guard keeps done from running after context is gone.
 */
#include "launcher/custom_code/platform/network_adapters.h"

#include <QPointer>
#include <QProcess>
#include <QStringDecoder>

namespace network_adapters {

namespace {

const QString kQuery = QStringLiteral("(Get-NetAdapter | Where-Object { $_.Status -eq \"Up\" }).Count");

// Windows PowerShell first, PowerShell 7 where only that one is installed.
void runQuery(const QStringList &shells, QObject *context, std::function<void(CountResult)> done)
{
    // Without a parent, this process ends only through deleteLater, in deliver or in the retry.
    auto *process = new QProcess;
    QPointer<QObject> guard(context);
    auto deliver = [process, guard, done](CountResult result) {
        process->deleteLater();
        if (guard)
            done(result);
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, shells, guard, done, deliver](QProcess::ProcessError error) {
                         // Only FailedToStart comes without a finished signal; for the other
                         // errors, finished follows and delivers the outcome.
                         if (error != QProcess::FailedToStart)
                             return;
                         // When powershell is missing, pwsh is tried next; when pwsh is missing
                         // too, the outcome is Failed with its error text.
                         if (shells.size() > 1 && guard) {
                             process->deleteLater();
                             runQuery(shells.mid(1), guard, done);
                             return;
                         }
                         deliver({CountResult::Status::Failed, 0, process->errorString()});
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, deliver](int exitCode, QProcess::ExitStatus status) {
                         QStringDecoder utf8(QStringDecoder::Utf8);
                         // A crash or a nonzero exit gives CommandFailed, with the error output
                         // decoded as UTF-8.
                         if (status != QProcess::NormalExit || exitCode != 0) {
                             deliver({CountResult::Status::CommandFailed, 0,
                                      utf8.decode(process->readAllStandardError())});
                             return;
                         }
                         const QString output = QString(utf8.decode(process->readAllStandardOutput())).trimmed();
                         bool ok = false;
                         // Output that is not an integer still gives status Ok, with a count of 0.
                         const int count = output.toInt(&ok);
                         deliver({CountResult::Status::Ok, ok ? count : 0, {}});
                     });
    // Only the first shell of the remaining list is started.
    process->start(shells.first(), {QStringLiteral("-Command"), kQuery});
}

} // namespace

void countAdaptersUp(QObject *context, std::function<void(CountResult)> done)
{
    runQuery({QStringLiteral("powershell"), QStringLiteral("pwsh")}, context, std::move(done));
}

} // namespace network_adapters
