#include "launcher/custom_code/platform/process_platform.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>

namespace process_platform {

bool prepareProcess(QProcess &process, const QString &path, const QStringList &arguments,
                    QString *)
{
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

std::unique_ptr<ConsoleOutputDecoder> newConsoleOutputDecoder()
{
    return std::make_unique<Utf8ConsoleOutputDecoder>();
}

} // namespace process_platform
