#pragma once
// The sync marker ".holvane_sync_state.json": left in a version folder after a
// full check found every file intact, so that the next check of the same
// manifests can skip reading the files.
#include "launcher/backend/schema/structs/version_sync_state_struct.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

inline constexpr char kSyncMarkerFileName[] = ".holvane_sync_state.json";

struct SyncMarker
{
    QString systemName;
    QString gameZoneCode;
    QList<qint64> manifestsCrc32;
    qint64 filesCount = 0;
    qint64 totalCapacity = 0;
    QDateTime lastCheckTime;

    // None when the object is not a marker of format 1 with a CRC list, or a
    // field has a type the format does not allow.
    static std::optional<SyncMarker> tryParse(const QJsonObject &object);
    static SyncMarker fromResult(const VersionSyncStateStruct &result);
    // Compact JSON with the keys in the format's order.
    QByteArray toJson() const;
};

// None when there is no marker or it is not valid (a read failure is printed).
std::optional<SyncMarker> readSyncMarker(const QString &folder);
// Written whole or not at all; a failure is printed.
bool writeSyncMarker(const QString &folder, const VersionSyncStateStruct &result);
void deleteSyncMarker(const QString &folder);
