/*
 * Keeps venue.json's contents in a process-wide JSON object that ensureLoaded fills on the first
 * read or write and again after reload. Loading claims the file as this user's own, reads at most
 * kMaxSettingsFileBytes, parses it as an object, warns about known keys of the wrong type, fills
 * missing known keys with "" and writes the file back only when it added one. Any failure leaves
 * the settings empty and sets keptUnread, which makes setValue refuse so the file is kept as it
 * is.
 */
#include "launcher/venue_settings.h"

#include "qv_commons/file_ownership.h"
#include "qv_commons/whole_file.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>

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
    // Shared by every function here; stays empty until the first load.
    static QJsonObject object;
    return object;
}

bool &loaded()
{
    // Set before loading starts, so a failed load is not retried on each read; only reload clears
    // it.
    static bool done = false;
    return done;
}

// A file that could not be read is the venue's to mend, never written over.
bool &keptUnread()
{
    static bool kept = false;
    return kept;
}

// The file is replaced as a whole, with access for its owner only.
bool write(const QJsonObject &object, QString *error)
{
    return writeWholeFile(filePath(), QJsonDocument(object).toJson(QJsonDocument::Indented), error,
                          FileAccess::OwnerOnly);
}

// A value the screens cannot use is read as unset; the venue learns which
// key and what the launcher does instead.
void reportWrongTypes(const QJsonObject &object)
{
    for (const char *key : kKnownKeys) {
        const QJsonValue value = object.value(QLatin1String(key));
        // An absent key is simply unset, and a text is what every key but the portraits expects.
        if (value.isUndefined() || value.isString())
            continue;
        // Every key other than the portraits should be a text. The portraits key must be a list,
        // and its items are counted: ["a.png", 3, null] warns that 2 entries are left out.
        if (qstrcmp(key, kCreditsPortraits) != 0) {
            qWarning().noquote() << QStringLiteral("Venue settings: \"%1\" in %2 is not a text; \"\" is used instead")
                                        .arg(QLatin1String(key), filePath());
        } else if (!value.isArray()) {
            qWarning().noquote() << QStringLiteral("Venue settings: \"%1\" in %2 is not a list of texts; "
                                                   "the shipped portraits are used instead")
                                        .arg(QLatin1String(key), filePath());
        } else {
            const QJsonArray items = value.toArray();
            const auto others = std::count_if(items.begin(), items.end(), [](const QJsonValue &v) { return !v.isString(); });
            if (others > 0)
                qWarning().noquote() << QStringLiteral("Venue settings: \"%1\" in %2 has %3 entries that are not texts; "
                                                       "they are left out")
                                            .arg(QLatin1String(key), filePath())
                                            .arg(others);
        }
    }
}

void ensureLoaded()
{
    if (loaded())
        return;
    loaded() = true;
    // Cleared on each load so that a reload after the file is mended can write again.
    keptUnread() = false;
    QJsonObject object;
    // Another user's file (an older install left the folder open) is not the venue's.
    const FileClaim claim = claimOwnFile(filePath());
    if (!claim.notice.isEmpty())
        qWarning().noquote() << "Venue settings:" << claim.notice;
    // A file that is not this user's is neither read nor written; the settings stay empty.
    if (!claim.ours) {
        settings() = {};
        keptUnread() = true;
        return;
    }
    if (QFileInfo::exists(filePath())) {
        QString error;
        const std::optional<QByteArray> bytes = readSmallFile(filePath(), kMaxSettingsFileBytes, &error);
        if (!bytes) {
            qWarning().noquote() << "Venue settings: cannot read" << error;
            settings() = {};
            keptUnread() = true;
            return;
        }
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &parseError);
        // Covers a parse error as well as valid JSON whose root is an array or a single value.
        if (!doc.isObject()) {
            // Left as it is: the venue's file is theirs to mend.
            qWarning().noquote() << "Venue settings:" << filePath() << "is not a JSON object:"
                                 << parseError.errorString();
            settings() = {};
            keptUnread() = true;
            return;
        }
        object = doc.object();
        reportWrongTypes(object);
    }
    // A file holding only startingPageVideoUrl gets the other seven known keys as "" and is
    // written once.
    bool missingKey = false;
    for (const char *key : kKnownKeys) {
        if (!object.contains(QLatin1String(key))) {
            object.insert(QLatin1String(key), QString());
            missingKey = true;
        }
    }
    // Kept in memory even when the write below fails; the added keys then read as "".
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
    // toString gives "" both for an absent key and for a value that is not a string.
    return settings().value(QLatin1String(key)).toString();
}

QStringList list(const char *key)
{
    ensureLoaded();
    QStringList out;
    // toArray gives an empty array for a value that is not an array; items that are not strings
    // are dropped.
    for (const QJsonValue &item : settings().value(QLatin1String(key)).toArray()) {
        if (item.isString())
            out.append(item.toString());
    }
    return out;
}

std::optional<QStringList> listIfSet(const char *key)
{
    ensureLoaded();
    // Tells unset from empty: [] gives an empty list, while an absent key, "" or a number gives
    // none.
    if (!settings().value(QLatin1String(key)).isArray())
        return std::nullopt;
    return list(key);
}

void reload()
{
    // Clearing the flag forces a full new load, which also adds any known key that is missing
    // again.
    loaded() = false;
    ensureLoaded();
}

bool setValue(const char *key, const QString &value, QString *error)
{
    ensureLoaded();
    if (keptUnread()) {
        if (error)
            *error = QStringLiteral("%1 could not be read; it is left as it is").arg(filePath());
        return false;
    }
    // The new object is written from a copy and adopted only once the write succeeds, so a failed
    // write leaves the settings as they were.
    QJsonObject object = settings();
    object.insert(QLatin1String(key), value);
    if (!write(object, error))
        return false;
    settings() = object;
    return true;
}

} // namespace VenueSettings
