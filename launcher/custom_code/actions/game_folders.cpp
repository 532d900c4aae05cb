/*
 * Maps a downloads root and a version's system name to folders on disk, and manages the root's
 * direct children that no version claims. Every path built from a caller's name first passes
 * isPlainPathSegment, so a name can add only one level below the root. childOfRoot also refuses an
 * empty or file-system-root downloads folder, and the operations that open or delete go through
 * it. Deletion reports through a callback queued on a context object, and a real directory is
 * removed on the global thread pool.
 */
#include "launcher/custom_code/actions/game_folders.h"

#include "launcher/custom_code/actions/relative_path_check.h"
#include "launcher/custom_code/platform/folder_opener.h"
#include "launcher/custom_code/platform/game_folder_platform.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include "qv_commons/background_work.h"

QString defaultDownloadsPath()
{
    // Delegates to the platform layer; nothing here creates the folder.
    return game_folder_platform::defaultDownloadsRoot();
}

std::optional<QString> VersionFolderRule::versionFolder(const QString &systemName, QString *error) const
{
    QString why;
    if (!isPlainPathSegment(systemName, &why)) {
        if (error)
            *error = QStringLiteral("The version's system name is not a valid folder name: %1").arg(why);
        return std::nullopt;
    }
    // fromNativeSeparators turns backslashes in the root into forward slashes on Windows before
    // joining. Example: root "C:\Games", system "alpha", split with zone "eu" gives
    // "C:/Games/alpha/eu"; unsplit, or with an empty zone, it gives "C:/Games/alpha".
    QString folder = QDir(QDir::fromNativeSeparators(downloadsRoot)).filePath(systemName);
    // An empty zone code adds no level: the same folder as the unsplit layout.
    if (splitByZone && !zoneCode.isEmpty()) {
        if (!isPlainPathSegment(zoneCode, &why)) {
            if (error)
                *error = QStringLiteral("The zone code is not a valid folder name: %1").arg(why);
            return std::nullopt;
        }
        folder = QDir(folder).filePath(zoneCode);
    }
    // cleanPath drops doubled separators or a trailing slash left by the root, so equal rules give
    // equal strings.
    return QDir::cleanPath(folder);
}

QString VersionFolderRule::gameFilePath(const QString &systemName, const QString &relativePath) const
{
    QString error;
    const auto folder = versionFolder(systemName, &error);
    // Both checks run before either result is looked at. On any refusal the reason is logged and
    // an empty string comes back rather than a partial path.
    const auto checked = checkRelativePath(relativePath, &error);
    if (!folder || !checked) {
        qWarning().noquote() << "gameFilePath:" << error;
        return {};
    }
    // The checked relative path is joined under the version folder, and it is turned to native
    // separators only at the end.
    return QDir::toNativeSeparators(QDir(*folder).filePath(*checked));
}

QStringList getUntrackedDirectories(const QString &root, const QStringList &systemNames)
{
    qInfo().noquote() << "Используем downloads: " + root;
    const QDir dir(root);
    if (!dir.exists()) {
        qInfo().noquote() << "Папка не существует: " + root;
        return {};
    }
    // Hidden folders count too, so they can be reported as untracked. NoSort leaves the order to
    // the file system, and the result keeps that order.
    const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                                    QDir::NoSort);
    QStringList fullPaths;
    for (const QFileInfo &info : folders)
        fullPaths << QDir::toNativeSeparators(info.absoluteFilePath());
    qInfo().noquote() << "Все папки в downloads: [" + fullPaths.join(QStringLiteral(", ")) + "]";

    // The case rule comes from the platform. Example: with systemNames ["Alpha"] and folders
    // "alpha" and "beta", ignoring case returns only "beta", while respecting case returns both.
    const auto cs = game_folder_platform::folderNameCaseSensitivity();
    QStringList result;
    for (const QFileInfo &info : folders) {
        const QString name = info.fileName();
        const bool tracked = std::any_of(systemNames.begin(), systemNames.end(), [&](const QString &systemName) {
            return systemName.compare(name, cs) == 0;
        });
        if (!tracked) {
            result << name;
            qInfo().noquote() << "Найдена непрослеживаемая папка: " + name;
        }
    }
    return result;
}

namespace {

// root / name when name is one plain level and the root is not a file system root.
std::optional<QString> childOfRoot(const QString &downloadsRoot, const QString &name, QString *error)
{
    // Example: "C:\" cleans to "C:/", which is a root and is refused; an empty root is refused
    // too. error is written without a null check, so it must not be null; every caller passes a
    // local.
    const QString root = QDir::cleanPath(QDir::fromNativeSeparators(downloadsRoot));
    if (QDir(root).isRoot() || root.isEmpty()) {
        *error = QStringLiteral("the downloads folder %1 is a drive root").arg(root);
        return std::nullopt;
    }
    if (!isPlainPathSegment(name, error))
        return std::nullopt;
    // On refusal, isPlainPathSegment has already written its reason into error. On success the
    // name adds one level under the cleaned root.
    return QDir(root).filePath(name);
}

} // namespace

std::optional<QString> untrackedDirectoryPath(const QString &root, const QString &name, QString *error)
{
    // A local reason lets callers pass a null error, which childOfRoot itself would not accept.
    QString why;
    const auto path = childOfRoot(root, name, &why);
    if (!path && error)
        *error = why;
    return path ? std::optional<QString>(QDir::toNativeSeparators(*path)) : std::nullopt;
}

void openUntrackedDirectory(const QString &root, const QString &name)
{
    QString error;
    const auto path = childOfRoot(root, name, &error);
    if (!path) {
        qWarning().noquote() << "Error opening folder: " + error;
        return;
    }
    qInfo().noquote() << "Full path to open: " + QDir::toNativeSeparators(*path);
    // The failure text comes from FolderOpener and is only logged; the caller learns nothing.
    if (!FolderOpener::instance().openFolder(*path, &error))
        qWarning().noquote() << "Error opening folder on Windows: " + error;
}

void deleteDirectory(const QString &root, const QString &name, QObject *context,
                     std::function<void(bool, QString)> done)
{
    // Every report goes through a queued call on context, or on the application when context is
    // null. So done never runs inside deleteDirectory, even for an early refusal.
    auto finish = [context, done](bool ok, const QString &error) {
        if (done)
            QMetaObject::invokeMethod(context ? context : QCoreApplication::instance(),
                                      [=] { done(ok, error); }, Qt::QueuedConnection);
    };
    qInfo().noquote() << "Удаление папки";
    QString error;
    const auto path = childOfRoot(root, name, &error);
    if (!path) {
        qWarning().noquote() << "Ошибка при удалении " + name + ": " + error;
        finish(false, error);
        return;
    }
    qInfo().noquote() << "Удаление папки: " + QDir::toNativeSeparators(*path);
    const QFileInfo info(*path);
    // The link check comes before isDir. Otherwise a link to a folder would count as a directory
    // and be emptied through, taking its target's contents.
    if (info.isSymLink()) {
        // Only the link goes; what it points to is not ours.
        const bool ok = QFile::remove(*path) || QDir().rmdir(*path);
        if (ok)
            qInfo().noquote() << "Папка удалена: " + QDir::toNativeSeparators(*path);
        else
            qWarning().noquote() << "Ошибка при удалении " + *path + ": the link could not be removed";
        finish(ok, ok ? QString() : QStringLiteral("the link could not be removed"));
        return;
    }
    // When nothing of that name is a folder, the call reports success with no error and removes
    // nothing.
    if (!info.isDir()) {
        qInfo().noquote() << "Папка не существует: " + QDir::toNativeSeparators(*path);
        finish(true, {});
        return;
    }
    // The worker gets its own copy of the path and touches no state of the caller.
    const QString target = *path;
    runInBackground<bool>(QThreadPool::globalInstance(), context, [target] {
        // removeRecursively removes links inside the tree as links and never follows them.
        const bool ok = QDir(target).removeRecursively();
        if (ok)
            qInfo().noquote() << "Папка удалена: " + QDir::toNativeSeparators(target);
        else
            qWarning().noquote() << "Ошибка при удалении " + QDir::toNativeSeparators(target)
                                        + ": some files could not be removed";
        return ok;
    }, std::function<void(bool)>([done](bool ok) {
        if (done)
            done(ok, ok ? QString() : QStringLiteral("some files could not be removed"));
    }));
}
