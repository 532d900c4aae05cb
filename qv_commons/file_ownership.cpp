#include "qv_commons/file_ownership.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <utility>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
constexpr QFileDevice::Permissions kOwnerBits =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kOthersBits = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

QMutex g_movedMutex;
QList<MovedAside> g_moved;
} // namespace

bool makeOwnerOnlyFolder(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).absolutePath();
    if (parent == clean || !makeOwnerOnlyFolder(parent))
        return false;
    // Another process may have made it meanwhile.
    return QDir().mkdir(clean, kOwnerBits) || QFileInfo(clean).isDir();
}

bool makeFolder(const QString &path)
{
#ifdef Q_OS_WIN
    return QDir().mkpath(path);
#else
    return makeOwnerOnlyFolder(path);
#endif
}

bool isOpenToOthers(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    return (QFile::permissions(path) & kOthersBits) != 0;
#endif
}

bool belongsToAnotherUser(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && info.st_uid != ::geteuid();
#endif
}

std::optional<QString> moveAside(const QString &path, const QString &tag, QString *error)
{
    const QString clean = QDir::cleanPath(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = clean + u'.' + tag + u'-' + stamp;
    for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = clean + QStringLiteral(".%1-%2-%3").arg(tag, stamp).arg(n);
#ifdef Q_OS_WIN
    const bool moved = QDir().rename(clean, aside);
    const QString why = QStringLiteral("cannot rename");
#else
    // rename(2) moves a link itself and a folder whatever it holds.
    const bool moved = ::rename(QFile::encodeName(clean).constData(), QFile::encodeName(aside).constData()) == 0;
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
#endif
    if (moved) {
        const QMutexLocker lock(&g_movedMutex);
        g_moved.append({clean, aside, tag});
        return aside;
    }
    if (error)
        *error = why;
    return std::nullopt;
}

QList<MovedAside> takeMovedAside()
{
    const QMutexLocker lock(&g_movedMutex);
    return std::exchange(g_moved, {});
}

FileClaim claimOwnFile(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return {};
#else
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || info.st_uid == ::geteuid() || info.st_uid == 0)
        return {};
    const QString owner = QStringLiteral("%1 belongs to another user (uid %2)").arg(QDir::cleanPath(path)).arg(info.st_uid);
    QString why;
    if (const std::optional<QString> aside = moveAside(path, QStringLiteral("another-user"), &why))
        return {true, owner + QStringLiteral(": not read, moved aside to %1; a new one is used").arg(*aside)};
    return {false, owner + QStringLiteral(" and cannot be moved aside (%1): neither read nor written").arg(why)};
#endif
}

#ifdef Q_OS_WIN
bool restrictToOwner(const QString &path)
{
    // A link's mode is its target's: not ours to change.
    if (QFileInfo(path).isSymLink())
        return false;
    if (!isOpenToOthers(path))
        return true;
    return QFile::setPermissions(path, QFile::permissions(path) & kOwnerBits);
}

FolderClaim claimOwnFolder(const QString &path, bool moveAside)
{
    // The profile's ACLs keep other users out of the per-user folders.
    Q_UNUSED(path);
    Q_UNUSED(moveAside);
    return {};
}
#else
namespace {

// Drops the other users' bits of what `fd` is open on, once it is known to be
// this user's: the mode changed is that of the object checked, whatever
// happens to its name meanwhile.
bool restrictOpenToOwner(int fd, const struct stat &info)
{
    if (info.st_uid != ::geteuid())
        return false;
    return (info.st_mode & 077) == 0 || ::fchmod(fd, info.st_mode & 0700) == 0;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool restrictToOwner(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // Not following a link, and never waiting on a FIFO.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info = {};
    if (fd < 0) {
        // What cannot be opened (a file of ours we may not read, a socket) is
        // judged by its name.
        if (errno == ELOOP || ::lstat(name.constData(), &info) != 0 || S_ISLNK(info.st_mode)
            || info.st_uid != ::geteuid())
            return false;
        return (info.st_mode & 077) == 0 || ::chmod(name.constData(), info.st_mode & 0700) == 0;
    }
    const bool done = ::fstat(fd, &info) == 0 && restrictOpenToOwner(fd, info);
    ::close(fd);
    return done;
}

FolderClaim claimOwnFolder(const QString &path, bool moveAside)
{
    const QString clean = QDir::cleanPath(path);
    const QByteArray name = QFile::encodeName(clean);
    struct stat entry = {};
    if (::lstat(name.constData(), &entry) != 0)
        return errno == ENOENT ? FolderClaim{}
                               : FolderClaim{false, QStringLiteral("%1 cannot be checked: %2").arg(clean, systemError())};
    const uid_t self = ::geteuid();
    // Follows only a link of this user's, and checks what it opened, not
    // what the name meant a moment before.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (entry.st_uid == self ? 0 : O_NOFOLLOW);
    const int fd = ::open(name.constData(), flags);
    struct stat info = entry;
    if (fd >= 0) {
        const bool checked = ::fstat(fd, &info) == 0;
        const bool ours = checked && info.st_uid == self;
        const bool tightened = ours && restrictOpenToOwner(fd, info);
        const QString why = systemError();
        ::close(fd);
        if (tightened)
            return {};
        if (ours)
            return {false, QStringLiteral("%1 cannot be made this user's only: %2").arg(clean, why)};
        if (!checked)
            return {false, QStringLiteral("%1 cannot be checked: %2").arg(clean, why)};
    } else if (entry.st_uid == self) {
        // Not a folder, or one this user cannot open: the readers say why.
        return {};
    }
    const QString owner = QStringLiteral("%1 belongs to another user (uid %2)").arg(clean).arg(info.st_uid);
    if (!moveAside)
        return {false, owner + QStringLiteral(": it is left as it is")};
    QString why;
    const std::optional<QString> aside = ::moveAside(clean, QStringLiteral("another-user"), &why);
    if (!aside)
        return {false, owner + QStringLiteral(" and cannot be moved aside (%1): the launcher neither reads nor writes its store there "
                                          "this run").arg(why)};
    // Missing now: whoever makes it next makes it owner-only.
    if (::mkdir(name.constData(), 0700) != 0)
        return {errno != EEXIST, owner + QStringLiteral("; moved aside to %1, and no folder of this user's can be made "
                                                        "there (%2)").arg(*aside, systemError())};
    return {true, owner + QStringLiteral(": neither used nor changed, moved aside to %1; the launcher keeps its files "
                                         "in a new folder there").arg(*aside)};
}
#endif