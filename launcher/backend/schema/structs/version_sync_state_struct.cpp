/*
 * Serialisation, comparison and hashing for a version's sync state, each handed to generic records
 * helpers that work from the field table below. The table ties each JSON key to its member. The
 * type registers its serializer during static initialisation, through the namespace-scope
 * constant.
 */
#include "launcher/backend/schema/structs/version_sync_state_struct.h"
#include "launcher/backend/schema/structs/record_fields.h"

namespace {
// The constant exists only so that the registration call runs during static initialisation; its
// value is never read.
[[maybe_unused]] const bool kSerializerRegistered = registerRecordSerializer<VersionSyncStateStruct>();
}

auto VersionSyncStateStruct::fieldTable()
{
    // Every member the record declares appears here once, each under the key text that the generic
    // helpers use for it.
    return std::tuple{
        recordField("filesCount", &VersionSyncStateStruct::m_filesCount),
        recordField("totalCapacity", &VersionSyncStateStruct::m_totalCapacity),
        recordField("isSynchronized", &VersionSyncStateStruct::m_isSynchronized),
        recordField("filesToDownload", &VersionSyncStateStruct::m_filesToDownload),
        recordField("lastCheckTime", &VersionSyncStateStruct::m_lastCheckTime),
        recordField("systemName", &VersionSyncStateStruct::m_systemName),
        recordField("manifestsCRC32", &VersionSyncStateStruct::m_manifestsCRC32),
        recordField("gameZoneCode", &VersionSyncStateStruct::m_gameZoneCode),
    };
}

std::optional<VersionSyncStateStruct> VersionSyncStateStruct::fromSerializableMap(const QJsonObject &map, QString *error)
{
    return records::fromSerializableMap<VersionSyncStateStruct>(map, error);
}

RecordMap VersionSyncStateStruct::toMap() const
{
    return records::toMap(*this);
}

OrderedJsonFields VersionSyncStateStruct::toSerializableMap() const
{
    return records::toSerializableMap(*this);
}

QString VersionSyncStateStruct::toString() const
{
    return records::toString(*this, "VersionSyncStateStruct");
}

bool VersionSyncStateStruct::operator==(const VersionSyncStateStruct &other) const
{
    return records::equal(*this, other);
}

size_t qHash(const VersionSyncStateStruct &record, size_t seed)
{
    return records::hash(record, seed);
}
