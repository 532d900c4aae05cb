/*
 * A record of one version synchronisation, with counts, a file list, a check time and checksums
 * among its fields. Its common methods are defined in the matching source file. Only a
 * stored-record reader is declared, unlike VersionStruct, which also has backend readers.
 */
#pragma once
// The result of one synchronisation of a version's files for a zone.
#include "launcher/backend/schema/structs/base_struct.h"
#include "launcher/backend/schema/structs/file_manifest_struct.h"

class VersionSyncStateStruct : public BaseStruct
{
    QV_RECORD_FIELD(qint64, filesCount, FilesCount)
    QV_RECORD_FIELD(qint64, totalCapacity, TotalCapacity)
    QV_RECORD_FIELD(bool, isSynchronized, IsSynchronized)
    QV_RECORD_FIELD(QList<FileManifestStruct>, filesToDownload, FilesToDownload)
    QV_RECORD_DATE_FIELD(lastCheckTime, LastCheckTime)
    QV_RECORD_FIELD(QString, systemName, SystemName)
    QV_RECORD_FIELD(QList<qint64>, manifestsCRC32, ManifestsCRC32)
    QV_RECORD_FIELD(QString, gameZoneCode, GameZoneCode)
    QV_RECORD_COMMON(VersionSyncStateStruct)
    QV_RECORD_STORED_READER(VersionSyncStateStruct)
};

size_t qHash(const VersionSyncStateStruct &record, size_t seed = 0);
