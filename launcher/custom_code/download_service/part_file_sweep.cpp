#include "launcher/custom_code/download_service/part_file_sweep.h"

#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/relative_path_check.h"
#include "qv_commons/background_work.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThreadPool>

std::optional<PartFileName> parsePartFileName(const QString &fileName)
{
    static const QRegularExpression form(QStringLiteral("^\\.[0-9a-f]{16}\\.([0-9]{1,18})-([0-9]{1,19})")
                                         + QRegularExpression::escape(QLatin1String(kDownloadTempSuffix))
                                         + QStringLiteral("$"));
    const QRegularExpressionMatch match = form.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    bool pidOk = false;
    bool runOk = false;
    PartFileName name{match.captured(1).toLongLong(&pidOk), match.captured(2).toULongLong(&runOk)};
    if (!pidOk || !runOk)
        return std::nullopt;
    return name;
}

PartFileSweep removeOrphanPartFiles(const QString &root, qint64 ownPid)
{
    PartFileSweep sweep;
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return sweep;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const auto name = parsePartFileName(info.fileName());
        if (!name || name->pid == ownPid || info.isSymLink() || !info.isFile())
            continue;
        const qint64 size = info.size();
        if (QFile::remove(info.filePath())) {
            ++sweep.removed;
            sweep.bytesFreed += size;
        } else if (QFileInfo::exists(info.filePath())) {
            ++sweep.failed;
            qWarning().noquote() << "Could not remove the part file " + info.filePath();
        }
    }
    return sweep;
}

void sweepOrphanPartFiles(const QString &root, std::function<void(PartFileSweep)> done)
{
    const qint64 pid = QCoreApplication::applicationPid();
    runInBackground<PartFileSweep>(
        QThreadPool::globalInstance(), QCoreApplication::instance(),
        [root, pid] { return removeOrphanPartFiles(root, pid); },
        std::function<void(PartFileSweep)>([root, done](PartFileSweep sweep) {
            if (sweep.removed > 0 || sweep.failed > 0)
                logMessage(QStringLiteral("Part files of stopped downloads in %1: %2 removed, %3 bytes freed, %4 "
                                          "could not be removed")
                               .arg(QDir::toNativeSeparators(root))
                               .arg(sweep.removed)
                               .arg(sweep.bytesFreed)
                               .arg(sweep.failed));
            if (done)
                done(sweep);
        }));
}
