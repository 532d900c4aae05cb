/*
 * Reads a JSON object from a file and writes each known key into the QVAppState singleton,
 * stopping at the first key that fails. Record keys go through readRecord and list keys through
 * readRecords, which choose each record type's map reader at compile time. The games list is also
 * kept in a file-local static that sampleStateGames returns. Keys are applied in QJsonObject's
 * order, which is sorted by key, and fields set before a failure stay set.
 */
#include "launcher/app/screenshot/sample_state.h"

#include "launcher/app_state.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

template <typename Record>
bool readRecord(const QJsonValue &value, const QString &key, Record *out, QString *error)
{
    // why stays empty when the value is not an object, so the message then reads "not an object".
    QString why;
    std::optional<Record> record;
    if (value.isObject()) {
        // Backend records in their backend form, the sync result as it is stored.
        if constexpr (requires { Record::fromMap(QJsonObject(), &why); })
            record = Record::fromMap(value.toObject(), &why);
        else
            record = Record::fromSerializableMap(value.toObject(), &why);
    }
    // A reader that gives back no record is a failure; the message names the key, as in "device:
    // <reason>".
    if (!record) {
        *error = key + QStringLiteral(": ") + (why.isEmpty() ? QStringLiteral("not an object") : why);
        return false;
    }
    *out = *record;
    return true;
}

template <typename Record>
bool readRecords(const QJsonValue &value, const QString &key, QList<Record> *out, QString *error)
{
    // A value that is not an array fails before any item is read.
    if (!value.isArray()) {
        *error = key + QStringLiteral(": not a list");
        return false;
    }
    // Items are gathered in a local list and assigned only when every one of them reads, so a
    // failing list leaves *out as it was.
    QList<Record> records;
    for (const QJsonValue &item : value.toArray()) {
        Record r;
        // The error names the list's key, not the index of the failing item.
        if (!readRecord(item, key, &r, error))
            return false;
        records << r;
    }
    *out = records;
    return true;
}

QList<GameMetadataStruct> &loadedGames()
{
    // Holds the games of the last applied state until the next call of applySampleState.
    static QList<GameMetadataStruct> games;
    return games;
}

} // namespace

const QList<GameMetadataStruct> &sampleStateGames()
{
    return loadedGames();
}

bool applySampleState(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    if (!doc.isObject()) {
        *error = path + QStringLiteral(": ") + (parse.error ? parse.errorString() : QStringLiteral("not an object"));
        return false;
    }
    QVAppState *app = QVAppState::instance();
    const QJsonObject state = doc.object();
    // Cleared before reading, so a file without a games key leaves sampleStateGames empty rather
    // than keeping a previous file's list.
    loadedGames().clear();
    for (auto it = state.begin(); it != state.end(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        bool ok = true;
        if (key == QLatin1String("appVersion")) {
            app->appVersion = value.toString();
        } else if (key == QLatin1String("gameZoneCode")) {
            app->setGameZoneCode(value.toString());
        } else if (key == QLatin1String("downloadsPath")) {
            QString folder = value.toString();
            // Only a leading ~/ is expanded: "~/HolvaneGames" becomes HolvaneGames inside the home
            // folder; any other path is used as written.
            if (folder.startsWith(QLatin1String("~/")))
                folder = QDir::home().filePath(folder.mid(2));
            app->setDownloadsPath(folder);
        } else if (key == QLatin1String("device")) {
            DeviceStruct device;
            // The assignment inside the condition stores the result in ok, and the device is set
            // only when it succeeded.
            if ((ok = readRecord(value, key, &device, error)))
                app->setDevice(device);
        } else if (key == QLatin1String("devices")) {
            ok = readRecords(value, key, &app->devices, error);
        } else if (key == QLatin1String("versions")) {
            ok = readRecords(value, key, &app->versions, error);
        } else if (key == QLatin1String("viewedVersions")) {
            // A value that is not an array gives an empty loop, and an item that is not a string
            // adds an empty name.
            for (const QJsonValue &name : value.toArray())
                app->addToViewedVersions(name.toString());
        } else if (key == QLatin1String("currentGameVersion")) {
            VersionStruct version;
            if ((ok = readRecord(value, key, &version, error)))
                app->setCurrentGameVersion(version);
        } else if (key == QLatin1String("downloadingVersion")) {
            ok = readRecord(value, key, &app->downloadingVersion, error);
        } else if (key == QLatin1String("downloadingSyncState")) {
            ok = readRecord(value, key, &app->downloadingSyncState, error);
        } else if (key == QLatin1String("games")) {
            // Fills the local static first, then copies it into the app state.
            if ((ok = readRecords(value, key, &loadedGames(), error)))
                app->games = loadedGames();
        } else if (key == QLatin1String("gameServer")) {
            ok = readRecord(value, key, &app->gameServer, error);
        } else {
            *error = QStringLiteral("unknown key ") + key;
            return false;
        }
        if (!ok)
            return false;
    }
    return true;
}
