#pragma once
// A game version (release) of the zone, as the versions answer lists it.
// Kept as the current game version.
#include "launcher/backend/schema/structs/base_struct.h"

class VersionStruct : public BaseStruct
{
    QV_RECORD_FIELD(QString, version, Version)
    QV_RECORD_FIELD(QString, systemName, SystemName)
    QV_RECORD_FIELD(QString, changelog, Changelog)
    QV_RECORD_FIELD(QString, generalManifestUrl, GeneralManifestUrl)
    QV_RECORD_FIELD(QString, zoneManifestUrl, ZoneManifestUrl)
    QV_RECORD_FIELD(bool, isSynchronized, IsSynchronized)
    QV_RECORD_FIELD(QString, releaseDate, ReleaseDate)
    QV_RECORD_COMMON(VersionStruct)
    QV_RECORD_BACKEND_READERS(VersionStruct)
    QV_RECORD_STORED_READER(VersionStruct)
};

size_t qHash(const VersionStruct &record, size_t seed = 0);
