/*
 * Turns a manifest body into file entries, all or nothing: the first invalid item stops the parse,
 * and the error names its index, counted from 0. Each accepted entry carries the path as
 * checkRelativePath returned it, the hash text, the size, and the base URL derived once from the
 * manifest's own URL.
 */
#include "launcher/custom_code/actions/version_manifest.h"

#include "launcher/custom_code/actions/relative_path_check.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

std::optional<QList<FileManifestStruct>> parseVersionManifest(const QByteArray &body, const QString &manifestUrl,
                                                              QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("Invalid manifest JSON: ") + parseError.errorString();
        return std::nullopt;
    }
    const QJsonValue files = doc.object().value(QLatin1String("files"));
    // Valid JSON that is not an object, or has no "files" array, is refused here. doc.object() on
    // a non-object yields an empty object, so the lookup made before this check finds nothing.
    if (!doc.isObject() || !files.isArray()) {
        *error = QStringLiteral("Invalid manifest structure: \"files\" is not a List");
        return std::nullopt;
    }
    const QString baseUrl = extractBaseUrl(manifestUrl);
    const QJsonArray items = files.toArray();
    QList<FileManifestStruct> entries;
    entries.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject item = items.at(i).toObject();
        const QJsonValue path = item.value(QLatin1String("relative_path"));
        const QJsonValue hash = item.value(QLatin1String("hash"));
        const QJsonValue size = item.value(QLatin1String("size"));
        // Compared as doubles before any conversion: casting 1e300 to an integer is undefined.
        if (!items.at(i).isObject() || !path.isString() || !hash.isString() || !size.isDouble()
            || !(size.toDouble() >= 0 && size.toDouble() <= double(kMaxManifestFileSize))) {
            *error = QStringLiteral("Invalid manifest item %1: it needs a text \"relative_path\", a text "
                                    "\"hash\" and a \"size\" from 0 to 2^53")
                         .arg(i);
            return std::nullopt;
        }
        QString why;
        const auto checked = checkRelativePath(path.toString(), &why);
        if (!checked) {
            *error = QStringLiteral("Invalid manifest item %1: %2").arg(i).arg(why);
            return std::nullopt;
        }
        FileManifestStruct entry;
        entry.setRelativePath(*checked);
        entry.setHash(hash.toString());
        // The size was range-checked as a double, so this cast is defined. A fractional size is
        // truncated, so 12.7 becomes 12.
        entry.setSize(qint64(std::trunc(size.toDouble())));
        entry.setBaseUrl(baseUrl);
        entries.append(entry);
    }
    return entries;
}
