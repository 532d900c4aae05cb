#include "launcher/quorvin/preferences_store.h"
#include "qv_commons/file_ownership.h"
#include "qv_commons/whole_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

// On disk every key maps to {"type": ..., "value": ...}; integers are kept as
// decimal text so that all 64 bits survive and 5 never reads back as 5.0.
namespace {
const QString kType = QStringLiteral("type");
const QString kValue = QStringLiteral("value");
// Far above any real store (a few records); a bigger file is not one.
constexpr qint64 kMaxStoreBytes = 16 * 1024 * 1024;
}

PreferencesStore *PreferencesStore::instance()
{
    static PreferencesStore store(defaultFilePath());
    return &store;
}

QString PreferencesStore::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("shared_preferences.json"));
}

PreferencesStore::PreferencesStore(const QString &filePath) : m_filePath(filePath)
{
    reload();
}

void PreferencesStore::reload()
{
    m_values = {};
    m_keptAside = false;
    m_notice.clear();
    const QFileInfo info(m_filePath);
    // A folder another user put in the launcher's place (one start-up could
    // not move aside): her store is not read, and ours is not written there.
    if (belongsToAnotherUser(info.absolutePath())) {
        m_keptAside = true;
        warn(m_filePath + " is in a folder of another user; neither read nor written, this run keeps its "
                          "settings in memory only");
        return;
    }
    // Hers in a folder of ours (planted while an earlier version left it
    // open): never read as ours, and moved aside whole so that the next start
    // finds what the operator enters now.
    if (belongsToAnotherUser(m_filePath)) {
        QString why;
        if (const std::optional<QString> aside = ::moveAside(m_filePath, QStringLiteral("another-user"), &why)) {
            warn(m_filePath + " belongs to another user; not read, moved aside to " + *aside + ", starting empty");
            return;
        }
        m_keptAside = true;
        warn(m_filePath + " belongs to another user and cannot be moved aside (" + why
             + "); neither read nor written, this run keeps its settings in memory only");
        return;
    }
    if (!info.exists())
        return;
    if (!info.isFile()) {
        qWarning().noquote() << "Preferences: " + m_filePath + " is not a file; starting empty";
        return;
    }
    // The store holds the PIN and the device hash: earlier versions left it
    // readable by every user.
    restrictToOwner(m_filePath);
    QString why;
    if (const std::optional<QByteArray> bytes = readSmallFile(m_filePath, kMaxStoreBytes, &why)) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
        if (doc.isObject()) {
            m_values = doc.object();
            return;
        }
        why = error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not a JSON object");
    }
    moveAside(why);
}

void PreferencesStore::moveAside(const QString &why)
{
    // The sign-in, PIN and settings may still be in there: the file is kept
    // under another name before a new store is written in its place.
    if (const std::optional<QString> aside = ::moveAside(m_filePath, QStringLiteral("broken"))) {
        warn(m_filePath + " could not be read (" + why + "); moved aside to " + *aside + ", starting empty");
        return;
    }
    m_keptAside = true;
    warn(m_filePath + " could not be read (" + why + ") nor moved aside; nothing is written over it this time");
}

void PreferencesStore::warn(const QString &text)
{
    m_notice = QStringLiteral("Preferences: ") + text;
    qWarning().noquote() << m_notice;
}

bool PreferencesStore::contains(const QString &key) const
{
    return typeOf(key) != Type::None;
}

PreferencesStore::Type PreferencesStore::typeOf(const QString &key) const
{
    const QJsonObject entry = m_values.value(key).toObject();
    const QString type = entry.value(kType).toString();
    const QJsonValue value = entry.value(kValue);
    if (type == QLatin1String("string") && value.isString())
        return Type::String;
    if (type == QLatin1String("int") && value.isString())
        return Type::Int;
    if (type == QLatin1String("double") && value.isDouble())
        return Type::Double;
    if (type == QLatin1String("bool") && value.isBool())
        return Type::Bool;
    if (type == QLatin1String("stringList") && value.isArray())
        return Type::StringList;
    return Type::None;
}

std::optional<QString> PreferencesStore::getString(const QString &key) const
{
    if (typeOf(key) != Type::String)
        return std::nullopt;
    return m_values.value(key).toObject().value(kValue).toString();
}

std::optional<qint64> PreferencesStore::getInt(const QString &key) const
{
    if (typeOf(key) != Type::Int)
        return std::nullopt;
    bool ok = false;
    const qint64 v = m_values.value(key).toObject().value(kValue).toString().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

std::optional<double> PreferencesStore::getDouble(const QString &key) const
{
    if (typeOf(key) != Type::Double)
        return std::nullopt;
    return m_values.value(key).toObject().value(kValue).toDouble();
}

std::optional<bool> PreferencesStore::getBool(const QString &key) const
{
    if (typeOf(key) != Type::Bool)
        return std::nullopt;
    return m_values.value(key).toObject().value(kValue).toBool();
}

std::optional<QStringList> PreferencesStore::getStringList(const QString &key) const
{
    if (typeOf(key) != Type::StringList)
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &item : m_values.value(key).toObject().value(kValue).toArray()) {
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

bool PreferencesStore::setString(const QString &key, const QString &value)
{
    return set(key, QStringLiteral("string"), value);
}

bool PreferencesStore::setInt(const QString &key, qint64 value)
{
    return set(key, QStringLiteral("int"), QString::number(value));
}

bool PreferencesStore::setDouble(const QString &key, double value)
{
    return set(key, QStringLiteral("double"), value);
}

bool PreferencesStore::setBool(const QString &key, bool value)
{
    return set(key, QStringLiteral("bool"), value);
}

bool PreferencesStore::setStringList(const QString &key, const QStringList &value)
{
    return set(key, QStringLiteral("stringList"), QJsonArray::fromStringList(value));
}

bool PreferencesStore::remove(const QString &key)
{
    m_values.remove(key);
    return write();
}

bool PreferencesStore::set(const QString &key, const QString &type, const QJsonValue &value)
{
    m_values.insert(key, QJsonObject{{kType, type}, {kValue, value}});
    return write();
}

bool PreferencesStore::write()
{
    if (m_keptAside) {
        qWarning().noquote() << "Preferences: not written, " + m_filePath + " is not a store of this user's to replace";
        return false;
    }
    QString error;
    if (!writeWholeFile(m_filePath, QJsonDocument(m_values).toJson(QJsonDocument::Indented), &error,
                        FileAccess::OwnerOnly)) {
        qWarning().noquote() << "Preferences: cannot write" << m_filePath << error;
        return false;
    }
    return true;
}
