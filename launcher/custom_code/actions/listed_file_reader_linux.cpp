#include "launcher/custom_code/actions/listed_file_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kChunkSize = 1 << 20;
// Folder descriptors kept open at once; past it they are all closed and reopened as needed.
constexpr qsizetype kMaxOpenFolders = 64;

} // namespace

struct ListedFileReader::Impl
{
    QString folder;
    int rootFd = -1;
    QHash<QByteArray, int> folders;

    QString pathOf(const ManifestFile &file) const { return QDir(folder).filePath(file.relativePath()); }

    void closeFolders()
    {
        for (const int fd : std::as_const(folders))
            ::close(fd);
        folders.clear();
    }

    // The descriptor of the file's folder and the file's own name; -1 with errno set on failure.
    int folderOf(const QByteArray &path, const char **name)
    {
        const qsizetype slash = path.lastIndexOf('/');
        *name = path.constData() + slash + 1;
        if (slash < 0)
            return rootFd;
        const QByteArray sub = QByteArray::fromRawData(path.constData(), slash);
        if (const auto it = folders.constFind(sub); it != folders.constEnd())
            return *it;
        if (folders.size() >= kMaxOpenFolders)
            closeFolders();
        const QByteArray own(sub.constData(), sub.size());
        const int fd = ::openat(rootFd, own.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            folders.insert(own, fd);
        return fd;
    }
};

ListedFileReader::ListedFileReader(const QString &folder) : d(new Impl)
{
    d->folder = folder;
    d->rootFd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

ListedFileReader::~ListedFileReader()
{
    d->closeFolders();
    if (d->rootFd >= 0)
        ::close(d->rootFd);
}

bool ListedFileReader::isPresent(const ManifestFile &file)
{
    const char *name = nullptr;
    const int dir = d->rootFd < 0 ? -1 : d->folderOf(file.path, &name);
    struct stat st {};
    if (dir >= 0)
        return ::fstatat(dir, name, &st, 0) == 0 && S_ISREG(st.st_mode) && st.st_size == file.size;
    if (d->rootFd >= 0 && (errno == ENOENT || errno == ENOTDIR))
        return false;
    const QFileInfo info(d->pathOf(file));
    return info.isFile() && info.size() == file.size;
}

FileVerification ListedFileReader::verify(const ManifestFile &file, const std::atomic<bool> *stop)
{
    FileVerification out;
    const char *name = nullptr;
    const int dir = d->rootFd < 0 ? -1 : d->folderOf(file.path, &name);
    if (dir < 0) {
        if (d->rootFd >= 0 && (errno == ENOENT || errno == ENOTDIR))
            return out;  // Missing
        return verifyFile(d->pathOf(file), file.size, file.hash(), stop);
    }
    // O_NONBLOCK: a FIFO under a listed name must not hold the worker at open.
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::openat(dir, name, flags | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = ::openat(dir, name, flags);  // O_NOATIME is for the file's owner only
    if (fd < 0) {
        if (errno == ENOENT)
            return out;
        return verifyFile(d->pathOf(file), file.size, file.hash(), stop);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return verifyFile(d->pathOf(file), file.size, file.hash(), stop);
    }
    if (st.st_size != file.size) {
        ::close(fd);
        out.verdict = FileVerdict::Different;
        return out;
    }
    thread_local std::unique_ptr<char[]> buffer(new char[kChunkSize]);
    quint32 crc = 0;
    // Asking for one byte more than is left makes the read that reaches the
    // end come back short, so the usual small file needs no second read to
    // see its end. A file that grew meanwhile gives that byte, and its CRC then
    // differs.
    qint64 left = st.st_size;
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            ::close(fd);
            out.verdict = FileVerdict::Stopped;
            return out;
        }
        const size_t want = size_t(std::clamp<qint64>(left + 1, 1, qint64(kChunkSize)));
        const ssize_t n = ::read(fd, buffer.get(), want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            out.verdict = FileVerdict::Unreadable;
            out.error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return out;
        }
        if (n == 0)
            break;
        crc = crc32Update(crc, QByteArrayView(buffer.get(), n));
        left -= n;
        if (left <= 0 && size_t(n) < want)
            break;  // a regular file reads short only at its end
    }
    ::close(fd);
    out.verdict = file.matches(crc) ? FileVerdict::Intact : FileVerdict::Different;
    return out;
}

