#include "qv_commons/whole_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
} // namespace

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error, FileAccess access)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no file path"));
    const QString parent = QFileInfo(path).absolutePath();
    if (!(access == FileAccess::OwnerOnly ? makeOwnerOnlyFolder(parent) : makeFolder(parent)))
        return fail(QStringLiteral("cannot create the folder %1").arg(parent));
    // QSaveFile would write into the link's target, a file that may not be ours.
    if (QFileInfo(path).isSymLink())
        return fail(QStringLiteral("%1 is a symbolic link; the launcher does not write through it").arg(path));
    // Unbuffered: a buffered write "succeeds" into memory, and a full disk then
    // shows only when commit() has already renamed a short file over the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    if (access == FileAccess::OwnerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write is retried for the rest, so the second try names the cause
    // ("No space left on device", "File too large").
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            const QString why = file.errorString();
            file.cancelWriting();
            return fail(QStringLiteral("%1 (%2 of %3 bytes written)").arg(why).arg(written).arg(bytes.size()));
        }
        written += n;
    }
    if (!file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

std::optional<QByteArray> readSmallFile(const QString &path, qint64 maxBytes, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Asked before opening: opening a FIFO waits for a writer, and a device
    // such as /dev/zero never ends.
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("%1 does not exist").arg(path));
    if (!info.isFile())
        return fail(QStringLiteral("%1 is not a regular file").arg(path));
    if (info.size() > maxBytes)
        return fail(QStringLiteral("%1 has %2 bytes, more than the %3 it may have").arg(path).arg(info.size()).arg(maxBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return fail(QStringLiteral("%1 has more than the %2 bytes it may have").arg(path).arg(maxBytes));
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return bytes;
}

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
    if (moved)
        return aside;
    if (error)
        *error = why;
    return std::nullopt;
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