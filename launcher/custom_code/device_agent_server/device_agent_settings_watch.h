#pragma once
// Follows device_agent.json while the launcher runs: what the venue writes
// there is taken within seconds, with no restart. A file that cannot be read
// or is half written leaves the last good settings in use, and says so once.
#include "launcher/custom_code/device_agent_server/device_agent_settings.h"

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class DeviceAgentSettingsWatch : public QObject
{
    Q_OBJECT
public:
    // Editors and file watches miss changes now and then (a file replaced by
    // a rename, a network folder): the file is looked at this often anyway.
    static constexpr int kRecheckMs = 2000;
    // A change is read once the writer has had this long to finish.
    static constexpr int kSettleMs = 250;

    using Apply = std::function<void(const DeviceAgentSettings &settings)>;
    using Log = std::function<void(const QString &line)>;

    // `apply` gets every good reading that differs from the file's last one;
    // the file as it is now counts as already applied.
    DeviceAgentSettingsWatch(Apply apply, Log log, QObject *parent = nullptr);

    // Reads the file now when it changed since the last look.
    void check();

private:
    void watchFile();

    Apply m_apply;
    Log m_log;
    QString m_path;
    QFileSystemWatcher m_watcher;
    QTimer m_recheck;
    QTimer m_settle;
    // What the last look saw: the bytes (none when unreadable), why not, its owner.
    std::optional<QByteArray> m_seen;
    QString m_seenWhy;
    uint m_seenOwner = 0;
};
