#pragma once
// One file of a version manifest, with where to fetch it and whether it is
// already present and verified.
#include "launcher/backend/schema/structs/base_struct.h"

class FileManifestStruct : public BaseStruct
{
    QV_RECORD_FIELD(QString, relativePath, RelativePath)
    QV_RECORD_FIELD(QString, hash, Hash)
    QV_RECORD_FIELD(qint64, size, Size)
    QV_RECORD_FIELD(QString, baseUrl, BaseUrl)
    QV_RECORD_FIELD(bool, isDownloaded, IsDownloaded)
    QV_RECORD_COMMON(FileManifestStruct)
    QV_RECORD_STORED_READER(FileManifestStruct)
};

size_t qHash(const FileManifestStruct &record, size_t seed = 0);
