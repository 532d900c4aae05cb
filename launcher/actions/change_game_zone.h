#pragma once
// The one way a screen moves this PC to another game zone (the settings
// page's drop-down and the system information dialog): games and versions
// marked for reload, the adopted version dropped, the zone code and its
// record stored, then every screen notified, in this order.
#include "launcher/backend/schema/structs/device_struct.h"

#include <QString>
#include <optional>

class QVLocalizations;

void changeGameZone(const QString &zoneCode, const DeviceStruct &device);

// The first of the PC's zone records whose code is `zoneCode` (a missing code
// counts as ""); none when no record has it.
std::optional<DeviceStruct> zoneRecordWithCode(const QString &zoneCode);
// The first of the PC's zone records that has a code at all.
std::optional<DeviceStruct> firstZoneRecordWithCode();

// The "Changing Game Zone" question in the language in force. The two screens
// word it a little differently (German title, Chinese brackets).
enum class ZoneChangeAsker { SettingsPage, InformationDialogue };
QString zoneChangeTitle(const QVLocalizations &loc, ZoneChangeAsker asker);
QString zoneChangeText(const QVLocalizations &loc, ZoneChangeAsker asker);
