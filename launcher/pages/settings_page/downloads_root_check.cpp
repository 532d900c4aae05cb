#include "launcher/pages/settings_page/downloads_root_check.h"

#include "qv_commons/file_ownership.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace {

// "C:", "C:\", "\\server", "\\server\share\" and their "/" forms, whatever
// platform we run on: a Windows path typed on Linux is refused as a root too.
bool isDriveOrShareRoot(const QString &path)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]*$"));
    static const QRegularExpression share(QStringLiteral("^[\\\\/]{2}[^\\\\/]+([\\\\/]+[^\\\\/]+)?[\\\\/]*$"));
    return drive.match(path).hasMatch() || share.match(path).hasMatch();
}

} // namespace

DownloadsRootCheck checkDownloadsRoot(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {QString(), DownloadsRootProblem::None};
    if (isDriveOrShareRoot(text))
        return {std::nullopt, DownloadsRootProblem::DriveOrShareRoot};
    if (!QDir::isAbsolutePath(text))
        return {std::nullopt, DownloadsRootProblem::NotAbsolute};
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(text));
    if (QDir(clean).isRoot() || isDriveOrShareRoot(clean))
        return {std::nullopt, DownloadsRootProblem::DriveOrShareRoot};

    const QFileInfo info(clean);
    if (info.exists() && !info.isDir())
        return {std::nullopt, DownloadsRootProblem::NotFolder};
    if (!info.exists() && !makeFolder(clean))
        return {std::nullopt, DownloadsRootProblem::NotCreatable};
    // The permission bits do not tell on Windows (ACLs) nor for a read-only
    // mount: only a real file shows that downloads can land here.
    QTemporaryFile probe(QDir(clean).filePath(QStringLiteral(".holvane_write_check_XXXXXX")));
    if (!probe.open())
        return {std::nullopt, DownloadsRootProblem::NotWritable};
    return {QDir::toNativeSeparators(clean), DownloadsRootProblem::None};
}
