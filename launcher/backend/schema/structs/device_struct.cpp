/*
 * Binds each DeviceStruct field to its JSON key and passes every record operation to the shared
 * templates in records::, which walk fieldTable in order. Parsing a backend answer, parsing stored
 * text, writing either form, equality and qHash therefore all agree on one key list.
 */
#include "launcher/backend/schema/structs/device_struct.h"
#include "launcher/backend/schema/structs/record_fields.h"

namespace {
// Calls registerRecordSerializer during static initialisation of this source. The [[maybe_unused]]
// bool exists only to force that call.
[[maybe_unused]] const bool kSerializerRegistered = registerRecordSerializer<DeviceStruct>();
}

// The return type is deduced, so this must stay defined above the methods below that instantiate
// records:: templates with it. Renaming a key changes both where backend answers are read from and
// what stored text is written, so text saved under the old key reads back as an unset field.
auto DeviceStruct::fieldTable()
{
    return std::tuple{
        recordField("title", &DeviceStruct::m_title),
        recordField("state", &DeviceStruct::m_state),
        recordField("server_type", &DeviceStruct::m_serverType),
        recordField("partner_name", &DeviceStruct::m_partnerName),
        recordField("game_zone_code", &DeviceStruct::m_gameZoneCode),
        recordField("location_name", &DeviceStruct::m_locationName),
        recordField("updated_at", &DeviceStruct::m_updatedAt),
        recordField("server_port", &DeviceStruct::m_serverPort),
        recordField("server_ip", &DeviceStruct::m_serverIp),
        recordField("game_zone_title", &DeviceStruct::m_gameZoneTitle),
        recordField("game_zone_image_url", &DeviceStruct::m_gameZoneImageUrl),
        recordField("partner_id", &DeviceStruct::m_partnerId),
        recordField("app_launcher_version", &DeviceStruct::m_appLauncherVersion),
    };
}

std::optional<DeviceStruct> DeviceStruct::fromMap(const QJsonObject &map, QString *error)
{
    return records::fromMap<DeviceStruct>(map, error);
}

std::optional<DeviceStruct> DeviceStruct::maybeFromMap(const QJsonValue &value, QString *error)
{
    return records::maybeFromMap<DeviceStruct>(value, error);
}

std::optional<DeviceStruct> DeviceStruct::fromSerializableMap(const QJsonObject &map, QString *error)
{
    return records::fromSerializableMap<DeviceStruct>(map, error);
}

RecordMap DeviceStruct::toMap() const
{
    return records::toMap(*this);
}

OrderedJsonFields DeviceStruct::toSerializableMap() const
{
    return records::toSerializableMap(*this);
}

QString DeviceStruct::toString() const
{
    return records::toString(*this, "DeviceStruct");
}

bool DeviceStruct::operator==(const DeviceStruct &other) const
{
    return records::equal(*this, other);
}

size_t qHash(const DeviceStruct &record, size_t seed)
{
    return records::hash(record, seed);
}
