/*
 * Binds the version fields to snake_case keys and defines both the backend readers and the stored
 * reader. A version parsed from an answer can therefore be written with toSerializableMap and read
 * back with fromSerializableMap. The other members pass straight to records::.
 */
#include "launcher/backend/schema/structs/version_struct.h"
#include "launcher/backend/schema/structs/record_fields.h"

namespace {
[[maybe_unused]] const bool kSerializerRegistered = registerRecordSerializer<VersionStruct>();
}

// The order here fixes the output key order and the hash mixing order. Adding a field changes
// every VersionStruct hash, even for records where that field is unset.
auto VersionStruct::fieldTable()
{
    return std::tuple{
        recordField("version", &VersionStruct::m_version),
        recordField("system_name", &VersionStruct::m_systemName),
        recordField("changelog", &VersionStruct::m_changelog),
        recordField("general_manifest_url", &VersionStruct::m_generalManifestUrl),
        recordField("zone_manifest_url", &VersionStruct::m_zoneManifestUrl),
        recordField("is_synchronized", &VersionStruct::m_isSynchronized),
        recordField("release_date", &VersionStruct::m_releaseDate),
    };
}

std::optional<VersionStruct> VersionStruct::fromMap(const QJsonObject &map, QString *error)
{
    return records::fromMap<VersionStruct>(map, error);
}

std::optional<VersionStruct> VersionStruct::maybeFromMap(const QJsonValue &value, QString *error)
{
    return records::maybeFromMap<VersionStruct>(value, error);
}

// Each key present must hold a JSON string, or the record fails with "expected a string". Null or
// missing keys leave their fields unset.
std::optional<VersionStruct> VersionStruct::fromSerializableMap(const QJsonObject &map, QString *error)
{
    return records::fromSerializableMap<VersionStruct>(map, error);
}

RecordMap VersionStruct::toMap() const
{
    return records::toMap(*this);
}

OrderedJsonFields VersionStruct::toSerializableMap() const
{
    return records::toSerializableMap(*this);
}

QString VersionStruct::toString() const
{
    return records::toString(*this, "VersionStruct");
}

bool VersionStruct::operator==(const VersionStruct &other) const
{
    return records::equal(*this, other);
}

size_t qHash(const VersionStruct &record, size_t seed)
{
    return records::hash(record, seed);
}
