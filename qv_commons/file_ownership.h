#pragma once
// Keeps the launcher's files and folders this user's own: made owner-only,
// told apart from what another user put there, and what is not ours to use
// moved aside whole under a stamped name.
#include <QList>
#include <QString>
#include <optional>

// Creates `path` with its missing parents, each readable by the owner only.
bool makeOwnerOnlyFolder(const QString &path);
// How the launcher makes every other folder (versions, downloads): on POSIX
// the same, 0700 whatever the umask; on Windows, where the bits say nothing,
// with the access its parent hands down, as before.
bool makeFolder(const QString &path);
// Whether users other than the owner may read or write the file (POSIX modes;
// always false on Windows, where the profile's ACLs decide).
bool isOpenToOthers(const QString &path);
// Takes the access of other users away from an existing file or folder of
// this user. Changes nothing and gives false for a link (its mode is its
// target's) and for what another user owns: that is never ours to change.
bool restrictToOwner(const QString &path);
// Whether what is at `path` (not following a link) belongs to another user:
// nothing of hers is read or written as the launcher's own. Always false on
// Windows, where the profile's ACLs decide.
bool belongsToAnotherUser(const QString &path);
// Renames what stands at `path` (a file, a folder, a link) whole to a free
// "<path>.<tag>-<time>" beside it: the new name, or none with `error` set.
std::optional<QString> moveAside(const QString &path, const QString &tag, QString *error = nullptr);
// One thing moveAside moved: the operator is told of each, not only the log.
struct MovedAside
{
    QString path;
    QString aside;
    QString tag;
};
// What moveAside moved since the last call, in order, from any thread.
QList<MovedAside> takeMovedAside();
// Readies a settings file of the launcher's own folder for reading. What
// another user put at `path` (a file, a link, a folder) is not read: it is
// moved aside whole as "<path>.another-user-<time>", so that the reader
// writes a fresh one. Root's is read, as an administrator's. `ours` is false
// when hers could not be moved: then it is neither read nor written.
struct FileClaim
{
    bool ours = true;
    // For the day log; empty when the file was ours, root's or missing.
    QString notice;
};
FileClaim claimOwnFile(const QString &path);
// Makes an existing folder the launcher keeps its files in owner-only when
// this user owns it (a link of this user's to a folder of this user's
// counts). One another user owns, or her link, is neither tightened nor
// used: with `moveAside`, it is renamed whole to "<path>.another-user-<time>"
// and an empty owner-only folder takes its place.
struct FolderClaim
{
    // The folder at `path` is this user's alone now, or missing.
    bool ours = true;
    // What was seen, for the day log; empty when all was as it should be.
    QString notice;
};
FolderClaim claimOwnFolder(const QString &path, bool moveAside);
