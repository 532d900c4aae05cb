#pragma once
// Looks at a version folder's listed files for a check, many files in a row:
// on Linux one descriptor per folder (fstatat/openat by name, O_NOATIME where
// the owner allows it), on Windows the plain per-path calls. Blocking: use it
// on a worker. Anything unusual falls back to verifyFile, so the verdicts are
// the same either way.
#include "launcher/custom_code/actions/crc32_check.h"
#include "launcher/custom_code/actions/manifest_file_list.h"

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

class ListedFileReader
{
public:
    explicit ListedFileReader(const QString &folder);
    ~ListedFileReader();
    ListedFileReader(const ListedFileReader &) = delete;
    ListedFileReader &operator=(const ListedFileReader &) = delete;

    // The order to visit files in so that each folder is opened once: by
    // folder, and in list order within a folder.
    static std::vector<size_t> folderOrder(const std::vector<const ManifestFile *> &files);

    // A regular file (links followed) of the listed size: what a marker hit asks.
    bool isPresent(const ManifestFile &file);
    // Size first, then the CRC-32 in large reads; a set stop ends it at the next chunk.
    FileVerification verify(const ManifestFile &file, const std::atomic<bool> *stop);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
