/*
 * Binds the manifest fields to camelCase keys and defines only the stored-text reader, so an entry
 * is rebuilt from a string map written by toSerializableMap, never from a typed backend object.
 * The other members pass straight to records::.
 */
#include "launcher/backend/schema/structs/file_manifest_struct.h"
#include "launcher/backend/schema/structs/record_fields.h"

namespace {
[[maybe_unused]] const bool kSerializerRegistered = registerRecordSerializer<FileManifestStruct>();
}

// isDownloaded is written as "true" or "false" and reads back true only for exactly "true". size
// is parsed with toLongLong, so unparsable text leaves it unset without an error.
auto FileManifestStruct::fieldTable()
{
    return std::tuple{
        recordField("relativePath", &FileManifestStruct::m_relativePath),
        recordField("hash", &FileManifestStruct::m_hash),
        recordField("size", &FileManifestStruct::m_size),
        recordField("baseUrl", &FileManifestStruct::m_baseUrl),
        recordField("isDownloaded", &FileManifestStruct::m_isDownloaded),
    };
}

std::optional<FileManifestStruct> FileManifestStruct::fromSerializableMap(const QJsonObject &map, QString *error)
{
    return records::fromSerializableMap<FileManifestStruct>(map, error);
}

RecordMap FileManifestStruct::toMap() const
{
    return records::toMap(*this);
}

OrderedJsonFields FileManifestStruct::toSerializableMap() const
{
    return records::toSerializableMap(*this);
}

QString FileManifestStruct::toString() const
{
    return records::toString(*this, "FileManifestStruct");
}

bool FileManifestStruct::operator==(const FileManifestStruct &other) const
{
    return records::equal(*this, other);
}

size_t qHash(const FileManifestStruct &record, size_t seed)
{
    return records::hash(record, seed);
}
