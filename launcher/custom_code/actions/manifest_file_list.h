#pragma once
// A version manifest's files in compact form (checked path, size, CRC-32 as a
// number), read in one pass without a JSON tree or a record per item. Only the
// files a check finds missing or changed become FileManifestStruct records.
#include "launcher/backend/schema/structs/file_manifest_struct.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

struct ManifestFile
{
    QByteArray path;  // checked relative path, UTF-8 (the file name form on Linux)
    qint64 size = 0;
    quint32 crc = 0;
    // False when the manifest's hash is no CRC-32 text: such a file never matches.
    bool crcValid = true;
    // The manifest's hash text when it is not crc32Text(crc) (upper case, leading zeros).
    bool hasUnusualHash = false;
    QString unusualHash;

    // The checked path when UTF-8 cannot carry it (a lone surrogate from a \u escape).
    QString unusualPath;

    QString relativePath() const { return unusualPath.isEmpty() ? QString::fromUtf8(path) : unusualPath; }
    QString hash() const;
    bool matches(quint32 fileCrc) const { return crcValid && fileCrc == crc; }
};

// The files of one manifest and the folder URL they are fetched from.
struct ManifestFileList
{
    QString baseUrl;
    std::vector<ManifestFile> files;
};

// The same files and the same refusals as parseVersionManifest: bodies the
// one-pass reader cannot vouch for (a bad item, a duplicate key, a size that
// is no plain integer, a path needing more than a byte check) are read by
// parseVersionManifest, whose error text is given then.
std::optional<ManifestFileList> readManifestFiles(const QByteArray &body, const QString &manifestUrl,
                                                  QString *error);

// The one-pass reader alone: none when it cannot vouch for the body. For tests.
std::optional<std::vector<ManifestFile>> readManifestFilesLean(const QByteArray &body);

// The record a download takes.
FileManifestStruct toFileManifestStruct(const ManifestFile &file, const QString &baseUrl);
