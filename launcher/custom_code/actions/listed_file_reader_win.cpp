/*
 * The Windows reader keeps only the folder and uses the plain per-path calls: isPresent asks
 * QFileInfo for a regular file of the listed size, and verify hands every file to verifyFile.
 */
#include "launcher/custom_code/actions/listed_file_reader.h"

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
    const QFileInfo info(d->folder.filePath(file.relativePath()));
    return info.isFile() && info.size() == file.size;
}

FileVerification ListedFileReader::verify(const ManifestFile &file, const std::atomic<bool> *stop)
{
    return verifyFile(d->folder.filePath(file.relativePath()), file.size, file.hash(), stop);
}

