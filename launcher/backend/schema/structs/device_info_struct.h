#pragma once
// One headset slot of the device-agent server, as the agent reports it.
#include "launcher/backend/schema/structs/base_struct.h"

class DeviceInfoStruct : public BaseStruct
{
    QV_RECORD_FIELD(QString, title, Title)
    QV_RECORD_FIELD(qint64, number, Number)
    QV_RECORD_FIELD(QString, memory, Memory)
    QV_RECORD_FIELD(qint64, battery, Battery)
    QV_RECORD_FIELD(double, temperature, Temperature)
    QV_RECORD_DATE_FIELD(lastUpdate, LastUpdate)
    QV_RECORD_FIELD(QString, activeApp, ActiveApp)
    QV_RECORD_FIELD(bool, hasData, HasData)
    QV_RECORD_FIELD(QString, osVersion, OsVersion)
    QV_RECORD_FIELD(QString, firmware, Firmware)
    QV_RECORD_COMMON(DeviceInfoStruct)
public:
    // Reads the map that toMap() gives, so fromMap(toMap()) is an independent copy.
    static std::optional<DeviceInfoStruct> fromMap(const RecordMap &map, QString *error = nullptr);
    static std::optional<DeviceInfoStruct> fromMap(const QJsonObject &map, QString *error = nullptr);
};

size_t qHash(const DeviceInfoStruct &record, size_t seed = 0);
