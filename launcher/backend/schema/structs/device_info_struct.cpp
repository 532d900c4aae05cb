/*
 * Defines the headset slot record like the other records: fieldTable pairs members with JSON
 * names, and each operation forwards to the records:: templates. Unlike the chat message, it has
 * two fromMap readers, one for a RecordMap and one for a JSON object, and no stored-map reader.
 */
#include "launcher/backend/schema/structs/device_info_struct.h"
#include "launcher/backend/schema/structs/record_fields.h"

namespace {
[[maybe_unused]] const bool kSerializerRegistered = registerRecordSerializer<DeviceInfoStruct>();
}

auto DeviceInfoStruct::fieldTable()
{
    // last_update is the only date field. Number and battery hold qint64 values, and temperature
    // holds a double.
    return std::tuple{
        recordField("title", &DeviceInfoStruct::m_title),
        recordField("number", &DeviceInfoStruct::m_number),
        recordField("memory", &DeviceInfoStruct::m_memory),
        recordField("battery", &DeviceInfoStruct::m_battery),
        recordField("temperature", &DeviceInfoStruct::m_temperature),
        recordField("last_update", &DeviceInfoStruct::m_lastUpdate),
        recordField("active_app", &DeviceInfoStruct::m_activeApp),
        recordField("has_data", &DeviceInfoStruct::m_hasData),
        recordField("os_version", &DeviceInfoStruct::m_osVersion),
        recordField("firmware", &DeviceInfoStruct::m_firmware),
    };
}

// This overload reads the RecordMap form that toMap produces, so a record can be copied without
// passing through JSON.
std::optional<DeviceInfoStruct> DeviceInfoStruct::fromMap(const RecordMap &map, QString *error)
{
    return records::fromMap<DeviceInfoStruct>(map, error);
}

// This overload reads a JSON object, the form the device agent reports.
std::optional<DeviceInfoStruct> DeviceInfoStruct::fromMap(const QJsonObject &map, QString *error)
{
    return records::fromMap<DeviceInfoStruct>(map, error);
}

RecordMap DeviceInfoStruct::toMap() const
{
    return records::toMap(*this);
}

OrderedJsonFields DeviceInfoStruct::toSerializableMap() const
{
    return records::toSerializableMap(*this);
}

QString DeviceInfoStruct::toString() const
{
    return records::toString(*this, "DeviceInfoStruct");
}

bool DeviceInfoStruct::operator==(const DeviceInfoStruct &other) const
{
    return records::equal(*this, other);
}

size_t qHash(const DeviceInfoStruct &record, size_t seed)
{
    return records::hash(record, seed);
}
