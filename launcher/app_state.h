#pragma once
// The launcher's one app state: the zone sign-in, chosen version and settings
// that survive a restart (stored under "qv_" keys), and the backend data and
// flags the screens share. Only update() notifies; setters of stored fields
// write through to the preferences store and notify nobody.
#include "launcher/backend/schema/structs/chat_message_struct.h"
#include "launcher/backend/schema/structs/device_struct.h"
#include "launcher/backend/schema/structs/game_metadata_struct.h"
#include "launcher/backend/schema/structs/game_server_struct.h"
#include "launcher/backend/schema/structs/version_struct.h"
#include "launcher/backend/schema/structs/version_sync_state_struct.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

class PreferencesStore;

class QVAppState : public QObject
{
    Q_OBJECT
public:
    static QVAppState *instance();

    // Opens the store and loads every stored field; a field that fails to load
    // keeps its default. Called once by start-up (tests may call it again after
    // reset()).
    void initializePersistedState();
    void initializePersistedState(PreferencesStore *store);

    // Runs fn (which assigns fields), then notifies every listener.
    void update(const std::function<void()> &fn);

    PreferencesStore *prefs() const { return m_prefs; }

    // Stored fields: a setter assigns and writes at once, without notifying.
    QString gameZoneCode() const { return m_gameZoneCode; }
    void setGameZoneCode(const QString &value);
    DeviceStruct device() const { return m_device; }
    void setDevice(const DeviceStruct &value);
    QString downloadsPath() const { return m_downloadsPath; }
    void setDownloadsPath(const QString &value);
    VersionStruct currentGameVersion() const { return m_currentGameVersion; }
    void setCurrentGameVersion(const VersionStruct &value);
    void updateCurrentGameVersionStruct(const std::function<void(VersionStruct &)> &updater);
    double volume() const { return m_volume; }
    void setVolume(double value);
    qint64 logRetentionDays() const { return m_logRetentionDays; }
    void setLogRetentionDays(qint64 value);
    bool isAutoLaunchAdminApp() const { return m_isAutoLaunchAdminApp; }
    void setIsAutoLaunchAdminApp(bool value);
    bool isVersionsWalkthroughCompleted() const { return m_isVersionsWalkthroughCompleted; }
    void setIsVersionsWalkthroughCompleted(bool value);
    // The PIN is kept in clear only in memory; the store holds it protected.
    QString pinCode() const { return m_pinCode; }
    void setPinCode(const QString &value);
    qint64 pinCodeErrorsCount() const { return m_pinCodeErrorsCount; }
    void setPinCodeErrorsCount(qint64 value);
    qint64 pinCodeErrorsBlockTime() const { return m_pinCodeErrorsBlockTime; }
    void setPinCodeErrorsBlockTime(qint64 value);
    QStringList viewedVersions() const { return m_viewedVersions; }
    void addToViewedVersions(const QString &systemName);

    // Loaded at start-up and never written back.
    QList<ChatMessageStruct> messages() const { return m_messages; }
    qint64 selectedGameZoneIndex() const { return m_selectedGameZoneIndex; }
    std::optional<QDateTime> lastViewTicketDate() const { return m_lastViewTicketDate; }
    qint64 activeTicketID() const { return m_activeTicketID; }
    qint64 headsetsCount() const { return m_headsetsCount; }

    // In memory only; changes that screens must show go through update().
    QList<DeviceStruct> devices;
    QString systemID;
    QList<VersionStruct> versions;
    int platformIndex = -1;
    QList<GameMetadataStruct> games;
    bool isGamesReloadRequired = true;
    bool isVersionsReloadRequired = true;
    bool isDataLoading = true;
    VersionStruct downloadingVersion;
    VersionSyncStateStruct downloadingSyncState;
    // Synchronisation results per version and zone, loaded from
    // "qv_downloadedVersions" and changed only in memory.
    QList<VersionSyncStateStruct> downloadedVersions;
    GameServerStruct gameServer;
    QString appVersion;

    // Back to the defaults, detached from any store (for tests).
    void reset();

Q_SIGNALS:
    void changed();

private:
    QVAppState() = default;

    PreferencesStore *m_prefs = nullptr;
    QString m_gameZoneCode;
    DeviceStruct m_device;
    QString m_downloadsPath;
    VersionStruct m_currentGameVersion;
    double m_volume = 0.4;
    qint64 m_logRetentionDays = 0;
    QList<ChatMessageStruct> m_messages;
    qint64 m_selectedGameZoneIndex = 0;
    QStringList m_viewedVersions;
    std::optional<QDateTime> m_lastViewTicketDate;
    qint64 m_activeTicketID = 0;
    bool m_isAutoLaunchAdminApp = true;
    bool m_isVersionsWalkthroughCompleted = false;
    QString m_pinCode;
    qint64 m_pinCodeErrorsCount = 0;
    qint64 m_pinCodeErrorsBlockTime = 0;
    qint64 m_headsetsCount = 16;
};
