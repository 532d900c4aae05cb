/*
 * Reads, writes and deletes the sync marker in a version folder. readSyncMarker turns the file
 * into a SyncMarker through tryParse, which accepts only format 1 and refuses any field of the
 * wrong type. writeSyncMarker builds the marker from a sync result with fromResult and serialises
 * it with toJson in the format's key order. Read and parse failures are logged and come back as no
 * marker, so a caller gets either a marker it can use or none.
 */
#include "launcher/custom_code/actions/sync_marker.h"

#include "qv_commons/ordered_json.h"
#include "qv_commons/whole_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {

bool isInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    return std::isfinite(d) && d == std::floor(d);
}

QString markerPath(const QString &folder)
{
    return QDir(folder).filePath(QLatin1String(kSyncMarkerFileName));
}

} // namespace

std::optional<SyncMarker> SyncMarker::tryParse(const QJsonObject &object)
{
    const QJsonValue format = object.value(QLatin1String("format_version"));
    // Any other format version, such as 2 or the text "1", makes the whole object no marker.
    if (!isInteger(format) || format.toInteger() != 1)
        return std::nullopt;
    const QJsonValue crcs = object.value(QLatin1String("manifests_crc32"));
    if (!crcs.isArray())
        return std::nullopt;

    SyncMarker marker;
    // A CRC that is not a JSON integer keeps its place in the list instead of failing the marker.
    // A value that is not a string is first written as compact JSON inside a one-element array,
    // and the brackets are then cut off. Examples: "42" gives 42, 1.5 gives the text 1.5 and so
    // -1, and true gives -1.
    for (const QJsonValue &item : crcs.toArray()) {
        if (isInteger(item)) {
            marker.manifestsCrc32 << item.toInteger();
            continue;
        }
        // Anything else is read as its text; text that is no decimal integer gives -1.
        const QString text = item.isString() ? item.toString()
                                             : QString::fromUtf8(QJsonDocument(QJsonArray{item})
                                                                     .toJson(QJsonDocument::Compact))
                                                   .mid(1)
                                                   .chopped(1);
        bool ok = false;
        const qint64 n = text.toLongLong(&ok, 10);
        marker.manifestsCrc32 << (ok ? n : -1);
    }

    // A missing key leaves the field at its default ("" or 0) and is accepted. A present key of
    // the wrong type, such as a number for system_name or 5.5 for files_count, rejects the whole
    // marker.
    auto readText = [&](const char *key, QString &out) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isUndefined())
            return true;
        if (!v.isString())
            return false;
        out = v.toString();
        return true;
    };
    auto readInteger = [&](const char *key, qint64 &out) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isUndefined())
            return true;
        if (!isInteger(v))
            return false;
        out = v.toInteger();
        return true;
    };
    QString time;
    if (!readText("system_name", marker.systemName) || !readText("game_zone_code", marker.gameZoneCode)
        || !readInteger("files_count", marker.filesCount)
        || !readInteger("total_capacity", marker.totalCapacity) || !readText("last_check_time", time))
        return std::nullopt;
    // A missing or unreadable time is no error: it becomes the start of the Unix epoch in UTC, so
    // "yesterday" and an absent key both read as that instant.
    marker.lastCheckTime = QDateTime::fromString(time, Qt::ISODateWithMs);
    if (!marker.lastCheckTime.isValid())
        marker.lastCheckTime = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    return marker;
}

SyncMarker SyncMarker::fromResult(const VersionSyncStateStruct &result)
{
    SyncMarker marker;
    marker.systemName = result.systemName();
    marker.gameZoneCode = result.gameZoneCode();
    marker.manifestsCrc32 = result.manifestsCRC32();
    marker.filesCount = result.filesCount();
    marker.totalCapacity = result.totalCapacity();
    // A result with no check time is stamped with the current local time; toJson writes it
    // converted to UTC.
    marker.lastCheckTime = result.lastCheckTime().value_or(QDateTime::currentDateTime());
    return marker;
}

QByteArray SyncMarker::toJson() const
{
    QJsonArray crcs;
    for (qint64 crc : manifestsCrc32)
        crcs.append(crc);
    const OrderedJsonFields fields = {
        {QStringLiteral("format_version"), 1},
        {QStringLiteral("system_name"), systemName},
        {QStringLiteral("game_zone_code"), gameZoneCode},
        {QStringLiteral("manifests_crc32"), crcs},
        {QStringLiteral("files_count"), filesCount},
        {QStringLiteral("total_capacity"), totalCapacity},
        {QStringLiteral("last_check_time"), lastCheckTime.toUTC().toString(Qt::ISODateWithMs)},
    };
    return writeOrderedJsonObject(fields).toUtf8();
}

std::optional<SyncMarker> readSyncMarker(const QString &folder)
{
    QFile file(markerPath(folder));
    // No marker file is the ordinary case and is not logged, unlike a file that cannot be opened
    // or parsed.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "syncFiles: failed to read marker — " + file.errorString();
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << "syncFiles: failed to read marker — " + error.errorString();
        return std::nullopt;
    }
    if (!doc.isObject())
        return std::nullopt;
    return SyncMarker::tryParse(doc.object());
}

bool writeSyncMarker(const QString &folder, const VersionSyncStateStruct &result)
{
    QString error;
    if (!writeWholeFile(markerPath(folder), SyncMarker::fromResult(result).toJson(), &error)) {
        qWarning().noquote() << "syncFiles: failed to write marker — " + error;
        return false;
    }
    return true;
}

void deleteSyncMarker(const QString &folder)
{
    QFile file(markerPath(folder));
    // A folder without a marker counts as done; only a failed removal of an existing file is
    // logged.
    if (file.exists() && !file.remove())
        qWarning().noquote() << "syncFiles: failed to delete marker — " + file.errorString();
}
