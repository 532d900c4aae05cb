/*
 * Each QV_RECORD_FIELD declares an optional member whose key is bound in device_struct.cpp. The
 * reader macros pair with the fromMap, maybeFromMap and fromSerializableMap defined there, which
 * parse backend answers and stored text respectively.
 */
#pragma once
// One zone record of this PC, as the device query answers it. The chosen
// record is kept across restarts.
#include "launcher/backend/schema/structs/base_struct.h"

class DeviceStruct : public BaseStruct
{
    QV_RECORD_FIELD(QString, title, Title)
    QV_RECORD_FIELD(qint64, state, State)
    QV_RECORD_FIELD(qint64, serverType, ServerType)
    QV_RECORD_FIELD(QString, partnerName, PartnerName)
    QV_RECORD_FIELD(QString, gameZoneCode, GameZoneCode)
    QV_RECORD_FIELD(QString, locationName, LocationName)
    QV_RECORD_FIELD(QString, updatedAt, UpdatedAt)
    QV_RECORD_FIELD(qint64, serverPort, ServerPort)
    QV_RECORD_FIELD(QString, serverIp, ServerIp)
    QV_RECORD_FIELD(QString, gameZoneTitle, GameZoneTitle)
    QV_RECORD_FIELD(QString, gameZoneImageUrl, GameZoneImageUrl)
    QV_RECORD_FIELD(qint64, partnerId, PartnerId)
    QV_RECORD_FIELD(QString, appLauncherVersion, AppLauncherVersion)
    QV_RECORD_COMMON(DeviceStruct)
    QV_RECORD_BACKEND_READERS(DeviceStruct)
    QV_RECORD_STORED_READER(DeviceStruct)
};

// Declared beside the class so QHash and QSet find it by argument-dependent lookup. It mixes every
// field in table order.
size_t qHash(const DeviceStruct &record, size_t seed = 0);
