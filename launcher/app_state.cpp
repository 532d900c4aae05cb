/*
 * Loads the launcher's stored state from the preferences store into the single QVAppState and
 * writes each stored field back whenever its setter runs. initializePersistedState reads each
 * "qv_" key in turn: plain values through the store's typed getters, structs through loadRecord
 * and loadRecordList, which decode JSON text with each struct's fromSerializableMap. A key that is
 * absent, of the wrong type or undecodable leaves the field as it was. Setters always assign the
 * member but write only once a store is attached, so before initializePersistedState, or after
 * reset(), changes stay in memory. The PIN alone passes through secret_protection on its way into
 * and out of the store.
 */
#include "launcher/app_state.h"

#include "launcher/custom_code/platform/secret_protection.h"
#include "launcher/quorvin/preferences_store.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// These texts are the keys in the store; renaming one leaves the value saved under the old key
// unread on the next start.
const QString kGameZoneCode = QStringLiteral("qv_gameZoneCode");
const QString kDevice = QStringLiteral("qv_device");
const QString kDownloadsPath = QStringLiteral("qv_downloadsPath");
const QString kCurrentGameVersion = QStringLiteral("qv_currentGameVersion");
const QString kVolume = QStringLiteral("qv_volume");
const QString kLogRetentionDays = QStringLiteral("qv_logRetentionDays");
const QString kMessages = QStringLiteral("qv_messages");
const QString kSelectedGameZoneIndex = QStringLiteral("qv_selectedGameZoneIndex");
const QString kViewedVersions = QStringLiteral("qv_viewedVersions");
const QString kLastViewTicketDate = QStringLiteral("qv_lastViewTicketDate");
const QString kActiveTicketID = QStringLiteral("qv_activeTicketID");
const QString kIsAutoLaunchAdminApp = QStringLiteral("qv_isAutoLaunchAdminApp");
const QString kDownloadedVersions = QStringLiteral("qv_downloadedVersions");
const QString kIsVersionsWalkthroughCompleted = QStringLiteral("qv_isVersionsWalkthroughCompleted");
const QString kPinCode = QStringLiteral("qv_pinCode");
const QString kPinCodeErrorsCount = QStringLiteral("qv_pinCodeErrorsCount");
const QString kPinCodeErrorsBlockTime = QStringLiteral("qv_pinCodeErrorsBlockTime");
const QString kHeadsetsCount = QStringLiteral("qv_headsetsCount");

void printDecodeError(const QString &error)
{
    qWarning().noquote() << QStringLiteral("Can't decode persisted data type. Error: %1.").arg(error);
}

// One stored record: its JSON text decoded and read back. Any failure is
// printed and gives no record.
template<typename Record>
std::optional<Record> decodeStoredRecord(const QString &text)
{
    // Three stages can fail in turn: the JSON text itself, a top-level value that is not an
    // object, and the struct's own reading of the object.
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        printDecodeError(QStringLiteral("FormatException: ") + parseError.errorString());
        return std::nullopt;
    }
    if (!doc.isObject()) {
        printDecodeError(QStringLiteral("the stored value is not a JSON object"));
        return std::nullopt;
    }
    QString error;
    // The struct reports its own reason through error; that reason is printed and the empty result
    // passed on.
    auto record = Record::fromSerializableMap(doc.object(), &error);
    if (!record)
        printDecodeError(error);
    return record;
}

template<typename Record>
void loadRecord(PreferencesStore *prefs, const QString &key, Record &field)
{
    // An absent key is silent and keeps the field's default; a present key holding something other
    // than text is printed as a failure.
    if (!prefs->contains(key))
        return;
    const auto text = prefs->getString(key);
    if (!text) {
        printDecodeError(QStringLiteral("the stored value of %1 is not a text").arg(key));
        return;
    }
    if (auto record = decodeStoredRecord<Record>(*text))
        field = *record;
}

// A broken item is printed and dropped; the others keep their order.
template<typename Record>
void loadRecordList(PreferencesStore *prefs, const QString &key, QList<Record> &field)
{
    // A missing key or a value that is not a list leaves the field alone; otherwise the field is
    // replaced, so a list of three items with one broken loads two, and a list with all items
    // broken replaces the default with an empty list.
    const auto items = prefs->getStringList(key);
    if (!items)
        return;
    QList<Record> records;
    for (const QString &item : *items) {
        if (auto record = decodeStoredRecord<Record>(item))
            records.append(*record);
    }
    field = records;
}

} // namespace

QVAppState *QVAppState::instance()
{
    // A function-local static is created once, on the first call, even with several threads; the
    // object is never deleted.
    static QVAppState *state = new QVAppState;
    return state;
}

void QVAppState::initializePersistedState()
{
    initializePersistedState(PreferencesStore::instance());
}

void QVAppState::initializePersistedState(PreferencesStore *store)
{
    // Attached first, because setPinCode further down writes through m_prefs while this load is
    // still running.
    m_prefs = store;
    if (auto v = store->getString(kGameZoneCode))
        m_gameZoneCode = *v;
    loadRecord(store, kDevice, m_device);
    if (auto v = store->getString(kDownloadsPath))
        m_downloadsPath = *v;
    loadRecord(store, kCurrentGameVersion, m_currentGameVersion);
    if (auto v = store->getDouble(kVolume))
        m_volume = *v;
    if (auto v = store->getInt(kLogRetentionDays))
        m_logRetentionDays = *v;
    loadRecordList(store, kMessages, m_messages);
    if (auto v = store->getInt(kSelectedGameZoneIndex))
        m_selectedGameZoneIndex = *v;
    if (auto v = store->getStringList(kViewedVersions))
        m_viewedVersions = *v;
    if (auto v = store->getInt(kLastViewTicketDate)) {
        // The stored number is milliseconds since the epoch, read in local time; a date that is
        // not valid leaves the field empty.
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(*v, Qt::LocalTime);
        if (date.isValid())
            m_lastViewTicketDate = date;
    }
    if (auto v = store->getInt(kActiveTicketID))
        m_activeTicketID = *v;
    if (auto v = store->getBool(kIsAutoLaunchAdminApp))
        m_isAutoLaunchAdminApp = *v;
    loadRecordList(store, kDownloadedVersions, downloadedVersions);
    if (auto v = store->getBool(kIsVersionsWalkthroughCompleted))
        m_isVersionsWalkthroughCompleted = *v;
    if (auto v = store->getString(kPinCode)) {
        // A PIN stored in clear by an older launcher is still accepted, and
        // protected at once rather than left in clear until the next sign-in.
        if (auto pin = secret_protection::unprotect(*v)) {
            m_pinCode = *pin;
            // An empty PIN is not rewritten; a non-empty one that isProtected does not recognise
            // is stored again through setPinCode, which protects it.
            if (!pin->isEmpty() && !secret_protection::isProtected(*v)) {
                qInfo().noquote() << "The PIN was stored in clear; it is stored protected now.";
                setPinCode(*pin);
            }
        } else {
            // The field keeps its previous value, empty by default, so a zone that needs the PIN
            // asks for it again.
            qWarning().noquote() << "The stored PIN cannot be read back; signed-in zones need it again.";
        }
    }
    if (auto v = store->getInt(kPinCodeErrorsCount))
        m_pinCodeErrorsCount = *v;
    if (auto v = store->getInt(kPinCodeErrorsBlockTime))
        m_pinCodeErrorsBlockTime = *v;
    if (auto v = store->getInt(kHeadsetsCount))
        m_headsetsCount = *v;
}

void QVAppState::update(const std::function<void()> &fn)
{
    // changed() is emitted once after fn, whether or not fn altered anything.
    fn();
    Q_EMIT changed();
}

void QVAppState::setGameZoneCode(const QString &value)
{
    m_gameZoneCode = value;
    if (m_prefs)
        m_prefs->setString(kGameZoneCode, value);
}

void QVAppState::setDevice(const DeviceStruct &value)
{
    m_device = value;
    if (m_prefs)
        m_prefs->setString(kDevice, value.serialize());
}

void QVAppState::setDownloadsPath(const QString &value)
{
    m_downloadsPath = value;
    if (m_prefs)
        m_prefs->setString(kDownloadsPath, value);
}

void QVAppState::setCurrentGameVersion(const VersionStruct &value)
{
    m_currentGameVersion = value;
    if (m_prefs)
        m_prefs->setString(kCurrentGameVersion, value.serialize());
}

void QVAppState::updateCurrentGameVersionStruct(const std::function<void(VersionStruct &)> &updater)
{
    // The updater edits the member in place; the whole struct is then serialized and stored again,
    // not just the changed part.
    updater(m_currentGameVersion);
    if (m_prefs)
        m_prefs->setString(kCurrentGameVersion, m_currentGameVersion.serialize());
}

void QVAppState::setVolume(double value)
{
    m_volume = value;
    if (m_prefs)
        m_prefs->setDouble(kVolume, value);
}

void QVAppState::setLogRetentionDays(qint64 value)
{
    m_logRetentionDays = value;
    if (m_prefs)
        m_prefs->setInt(kLogRetentionDays, value);
}

void QVAppState::setIsAutoLaunchAdminApp(bool value)
{
    m_isAutoLaunchAdminApp = value;
    if (m_prefs)
        m_prefs->setBool(kIsAutoLaunchAdminApp, value);
}

void QVAppState::setIsVersionsWalkthroughCompleted(bool value)
{
    m_isVersionsWalkthroughCompleted = value;
    if (m_prefs)
        m_prefs->setBool(kIsVersionsWalkthroughCompleted, value);
}

void QVAppState::setPinCode(const QString &value)
{
    m_pinCode = value;
    if (!m_prefs)
        return;
    // An empty PIN is written as an empty text rather than removed, so the key stays present and
    // reads back as empty.
    if (value.isEmpty()) {
        m_prefs->setString(kPinCode, QString());
        return;
    }
    // Never store the PIN in clear: when protection fails, store none.
    if (auto stored = secret_protection::protect(value)) {
        m_prefs->setString(kPinCode, *stored);
    } else {
        qWarning().noquote() << "The PIN cannot be protected on this PC; it is kept for this session only.";
        // Removing the key also drops any earlier protected PIN, so the next start loads none
        // rather than an old one.
        m_prefs->remove(kPinCode);
    }
}

void QVAppState::setPinCodeErrorsCount(qint64 value)
{
    m_pinCodeErrorsCount = value;
    if (m_prefs)
        m_prefs->setInt(kPinCodeErrorsCount, value);
}

void QVAppState::setPinCodeErrorsBlockTime(qint64 value)
{
    m_pinCodeErrorsBlockTime = value;
    if (m_prefs)
        m_prefs->setInt(kPinCodeErrorsBlockTime, value);
}

void QVAppState::addToViewedVersions(const QString &systemName)
{
    // The name is appended as given, without a check for one already there, and the whole list is
    // written again on every call.
    m_viewedVersions.append(systemName);
    if (m_prefs)
        m_prefs->setStringList(kViewedVersions, m_viewedVersions);
}

void QVAppState::reset()
{
    // Detached first so that nothing below writes to the store; the values that follow repeat the
    // header's initial values, 0.4 volume and 16 headsets among them, and must change with them.
    m_prefs = nullptr;
    m_gameZoneCode.clear();
    m_device = {};
    m_downloadsPath.clear();
    m_currentGameVersion = {};
    m_volume = 0.4;
    m_logRetentionDays = 0;
    m_messages.clear();
    m_selectedGameZoneIndex = 0;
    m_viewedVersions.clear();
    m_lastViewTicketDate.reset();
    m_activeTicketID = 0;
    m_isAutoLaunchAdminApp = true;
    m_isVersionsWalkthroughCompleted = false;
    m_pinCode.clear();
    m_pinCodeErrorsCount = 0;
    m_pinCodeErrorsBlockTime = 0;
    m_headsetsCount = 16;
    devices.clear();
    systemID.clear();
    versions.clear();
    platformIndex = -1;
    games.clear();
    isGamesReloadRequired = true;
    isVersionsReloadRequired = true;
    isDataLoading = true;
    downloadingVersion = {};
    downloadingSyncState = {};
    downloadedVersions.clear();
    gameServer = {};
    appVersion.clear();
}
