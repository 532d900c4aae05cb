#include "launcher/custom_code/platform/part_file_hold.h"

#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace part_file_hold {

namespace {
// A clean-up holds a file's lock only between its check and its unlink; the
// writer waits out that moment rather than fail the transfer.
constexpr int kLockTries = 200;
constexpr unsigned long kLockPauseUs = 5000;
}

bool holdPartFile(QFile &file, std::shared_ptr<void> *keep, QString *error)
{
    const int fd = file.handle();
    int tries = 0;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || ++tries >= kLockTries) {
            *error = QStringLiteral("Cannot mark %1 as in use: %2")
                         .arg(file.fileName(), QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        QThread::usleep(kLockPauseUs);
    }
    // A clean-up that took the lock between our open and our lock has unlinked
    // the file: what we hold then has no name any more.
    struct stat held {};
    if (::fstat(fd, &held) != 0 || held.st_nlink == 0) {
        *error = QStringLiteral("%1 was removed as it was opened").arg(file.fileName());
        return false;
    }
    // The lock belongs to the open file, not to this descriptor: a copy keeps
    // it past the QFile's close, until the rename has given the file its name.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        *error = QStringLiteral("Cannot mark %1 as in use: %2")
                     .arg(file.fileName(), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    *keep = std::shared_ptr<void>(new int(copy), [](void *kept) {
        ::close(*static_cast<int *>(kept));
        delete static_cast<int *>(kept);
    });
    return true;
}

Removal removeUnheldPartFile(const QString &path, qint64 *size)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP ? Removal::NotAFile : Removal::Failed;
    const auto done = [fd](Removal removal) {
        ::close(fd);
        return removal;
    };
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        return done(Removal::Failed);
    if (!S_ISREG(opened.st_mode))
        return done(Removal::NotAFile);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return done(errno == EWOULDBLOCK ? Removal::Held : Removal::Failed);
    // The name must still be the file we locked, not one put there since.
    struct stat named {};
    if (::lstat(name.constData(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
        return done(Removal::NotAFile);
    if (::unlink(name.constData()) != 0)
        return done(Removal::Failed);
    if (size)
        *size = qint64(opened.st_size);
    return done(Removal::Removed);
}

} // namespace part_file_hold
