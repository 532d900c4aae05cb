#pragma once
// Where game versions live on disk: the built-in downloads root, the rule that
// names a version's folder and a file inside it, and the root's folders that no
// version uses (listed, shown in the file manager, deleted). Nothing here reads
// the app state: the caller hands in the root and the rule
// (launcher/actions/version_folders.h reads them).
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The built-in root: "C:\HolvaneGames" on Windows, ~/HolvaneGames elsewhere.
QString defaultDownloadsPath();

// The inputs of the folder rule, read once. A run takes one at its start, so a
// change of root or zone during the run does not scatter its files.
struct VersionFolderRule
{
    QString downloadsRoot;
    bool splitByZone = false;
    QString zoneCode;

    // root / systemName / [zoneCode when split and not empty]. None with a clear
    // reason when systemName or the zone code is not one plain folder name.
    std::optional<QString> versionFolder(const QString &systemName, QString *error = nullptr) const;
    // versionFolder / relativePath in native form ("\" counts as a separator).
    // Creates nothing; "" when the system name, zone code or path is refused.
    QString gameFilePath(const QString &systemName, const QString &relativePath) const;
};

// Folder names directly below `root` that none of `systemNames` equals
// (without regard to case on Windows, where the file system ignores it).
QStringList getUntrackedDirectories(const QString &root, const QStringList &systemNames);
// root / name in native form, the folder deleteDirectory would remove; none,
// with the reason, when it would refuse the name.
std::optional<QString> untrackedDirectoryPath(const QString &root, const QString &name, QString *error = nullptr);
// Shows root / name in the file manager.
void openUntrackedDirectory(const QString &root, const QString &name);
// Deletes root / name with everything in it, off the UI loop. Only a direct
// child named by one plain level; a symbolic link is removed as a link; a root
// that is a drive root or "/" is refused. done(ok, error) runs on context.
void deleteDirectory(const QString &root, const QString &name, QObject *context = nullptr,
                     std::function<void(bool ok, QString error)> done = {});
