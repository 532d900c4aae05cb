#include "launcher/venue_settings.h"

#include "qv_commons/whole_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace VenueSettings {
namespace {

// Every key a new file is written with; add a key here when a screen needs one.
const char *const kKnownKeys[] = {
    kStartingPageVideoUrl,
    kDefaultLocationImageUrl,
    kTelegramBotRu,
    kTelegramBotInternational,
    kKnowledgePartnerAddress,
    kKnowledgeDocumentPrefix,
    kSupportWhatsAppChat,
    kCreditsPortraits,
};

QJsonObject &settings()
{
    static QJsonObject object;
    return object;
}

bool &loaded()
{
    static bool done = false;
    return done;
}

bool write(const QJsonObject &object, QString *error)
{
    return writeWholeFile(filePath(), QJsonDocument(object).toJson(QJsonDocument::Indented), error);
}

void ensureLoaded()
{
    if (loaded())
        return;
    loaded() = true;
    QJsonObject object;
    QFile file(filePath());
    const bool exists = file.exists();
    if (exists) {
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning().noquote() << "Venue settings: cannot read" << filePath() << file.errorString();
            settings() = {};
            return;
        }
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
        if (!doc.isObject()) {
            // Left as it is: the venue's file is theirs to mend.
            qWarning().noquote() << "Venue settings:" << filePath() << "is not a JSON object:"
                                 << parseError.errorString();
            settings() = {};
            return;
        }
        object = doc.object();
    }
    bool missingKey = false;
    for (const char *key : kKnownKeys) {
        if (!object.contains(QLatin1String(key))) {
            object.insert(QLatin1String(key), QString());
            missingKey = true;
        }
    }
    settings() = object;
    if (missingKey) {
        QString error;
        if (!write(object, &error))
            qWarning().noquote() << "Venue settings: cannot write" << filePath() << error;
    }
}

} // namespace

QString filePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("venue.json"));
}

QString value(const char *key)
{
    ensureLoaded();
    return settings().value(QLatin1String(key)).toString();
}

QStringList list(const char *key)
{
    ensureLoaded();
    QStringList out;
    for (const QJsonValue &item : settings().value(QLatin1String(key)).toArray()) {
        if (item.isString())
            out.append(item.toString());
    }
    return out;
}

std::optional<QStringList> listIfSet(const char *key)
{
    ensureLoaded();
    if (!settings().value(QLatin1String(key)).isArray())
        return std::nullopt;
    return list(key);
}

void reload()
{
    loaded() = false;
    ensureLoaded();
}

bool setValue(const char *key, const QString &value, QString *error)
{
    ensureLoaded();
    QJsonObject object = settings();
    object.insert(QLatin1String(key), value);
    if (!write(object, error))
        return false;
    settings() = object;
    return true;
}

} // namespace VenueSettings
