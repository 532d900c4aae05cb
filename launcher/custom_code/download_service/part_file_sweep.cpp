/*
 * Finds the temporary files of stopped downloads under a folder and removes those no running
 * download holds. parsePartFileName recognises their file-name form, removeOrphanPartFiles walks
 * the tree and counts what it removed, left held or failed to remove, and sweepOrphanPartFiles
 * runs that walk through runInBackground on the global thread pool, then logs the counts and
 * passes them to done.
 */
#include "launcher/custom_code/download_service/part_file_sweep.h"

#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/relative_path_check.h"
#include "launcher/custom_code/platform/part_file_hold.h"
#include "qv_commons/background_work.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThreadPool>

std::optional<PartFileName> parsePartFileName(const QString &fileName)
{
    // A dot, 16 lowercase hex digits, a dot, a number of up to 18 digits, a dash, a number of up
    // to 19 digits and the download temp suffix, nothing more; the digit limits keep the numbers
    // within qint64 and quint64.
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

PartFileSweep removeOrphanPartFiles(const QString &root)
{
    PartFileSweep sweep;
    // An empty root or one that is not a folder gives all-zero counts.
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return sweep;
    // Hidden is needed because the names start with a dot, which hides them on Unix-like systems.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Symbolic links are skipped so the sweep does not act on a link to a file elsewhere.
        if (!parsePartFileName(info.fileName()) || info.isSymLink() || !info.isFile())
            continue;
        qint64 size = 0;
        // A file a running download holds is counted and kept; NotAFile adds to no count.
        switch (part_file_hold::removeUnheldPartFile(info.filePath(), &size)) {
        case part_file_hold::Removal::Removed:
            ++sweep.removed;
            sweep.bytesFreed += size;
            break;
        case part_file_hold::Removal::Held:
            ++sweep.held;
            break;
        case part_file_hold::Removal::NotAFile:
            break;
        case part_file_hold::Removal::Failed:
            ++sweep.failed;
            qWarning().noquote() << "Could not remove the part file " + info.filePath();
            break;
        }
    }
    return sweep;
}

void sweepOrphanPartFiles(const QString &root, std::function<void(PartFileSweep)> done)
{
    runInBackground<PartFileSweep>(
        QThreadPool::globalInstance(), QCoreApplication::instance(), [root] { return removeOrphanPartFiles(root); },
        std::function<void(PartFileSweep)>([root, done](PartFileSweep sweep) {
            // Logs only when there was something to report.
            if (sweep.removed > 0 || sweep.failed > 0 || sweep.held > 0)
                logMessage(QStringLiteral("Part files of stopped downloads in %1: %2 removed, %3 bytes freed, %4 "
                                          "could not be removed, %5 in use by a running download left")
                               .arg(QDir::toNativeSeparators(root))
                               .arg(sweep.removed)
                               .arg(sweep.bytesFreed)
                               .arg(sweep.failed)
                               .arg(sweep.held));
            if (done)
                done(sweep);
        }));
}
