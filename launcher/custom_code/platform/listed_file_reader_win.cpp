/*
 * Checks manifest files against one folder. isPresent compares only existence and size, which is
 * cheap. verify runs verifyFile against the size and the hash, with a stop flag. folderOrder gives
 * an index order grouped by folder.
 */
#include "launcher/custom_code/platform/listed_file_reader.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

struct ListedFileReader::Impl
{
    QDir folder;
};

ListedFileReader::ListedFileReader(const QString &folder) : d(new Impl{QDir(folder)}) {}

ListedFileReader::~ListedFileReader() = default;

bool ListedFileReader::isPresent(const ManifestFile &file)
{
    // The manifest's relative path is resolved against the folder.
    const QFileInfo info(d->folder.filePath(file.relativePath()));
    return info.isFile() && info.size() == file.size;
}

FileVerification ListedFileReader::verify(const ManifestFile &file, const std::atomic<bool> *stop)
{
    return verifyFile(d->folder.filePath(file.relativePath()), file.size, file.hash(), stop);
}

std::vector<size_t> ListedFileReader::folderOrder(const std::vector<const ManifestFile *> &files)
{
    // A file's folder is its path up to the last '/', and empty at top level, where -1 is clamped
    // to 0: "data/maps/a.pak" gives "data/maps" and "a.pak" gives "".
    auto folderOf = [&files](size_t i) {
        const QByteArray &path = files[i]->path;
        return QByteArrayView(path.constData(), std::max<qsizetype>(path.lastIndexOf('/'), 0));
    };
    std::vector<size_t> order(files.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The sort is stable, so files in one folder keep their list order; an empty list gives an
    // empty order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return folderOf(a) < folderOf(b); });
    return order;
}
