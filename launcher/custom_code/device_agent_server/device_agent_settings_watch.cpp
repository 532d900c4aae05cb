/*
 * Keeps the server's settings in step with the settings file. The file's bytes, read error and
 * owner are remembered at construction. A file or folder change starts a short single-shot timer,
 * and a repeating timer looks anyway. Both end in check(), which reads the settings only when one
 * of the three remembered values differs and hands good settings to the apply callback.
 */
#include "launcher/custom_code/device_agent_server/device_agent_settings_watch.h"

#include "qv_commons/whole_file.h"

#include <QFileInfo>

DeviceAgentSettingsWatch::DeviceAgentSettingsWatch(Apply apply, Log log, QObject *parent)
    : QObject(parent), m_apply(std::move(apply)), m_log(std::move(log)), m_path(DeviceAgentSettings::filePath())
{
    m_seen = readSmallFile(m_path, kMaxSettingsFileBytes, &m_seenWhy);
    m_seenOwner = QFileInfo(m_path).ownerId();
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &DeviceAgentSettingsWatch::check);
    auto settle = [this] { m_settle.start(); };
    // Each change restarts the settle timer, so a burst of writes gives one check kSettleMs after
    // the last.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, settle);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, settle);
    m_recheck.setInterval(kRecheckMs);
    connect(&m_recheck, &QTimer::timeout, this, &DeviceAgentSettingsWatch::check);
    m_recheck.start();
    watchFile();
}

void DeviceAgentSettingsWatch::watchFile()
{
    // The folder tells of a file written by rename, which the file's own
    // watch loses with its old inode.
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!m_watcher.directories().contains(folder) && QFileInfo(folder).isDir())
        m_watcher.addPath(folder);
    // Called again on every check: a path that vanished drops out of the watch and is added back
    // once it exists.
    if (!m_watcher.files().contains(m_path) && QFileInfo::exists(m_path))
        m_watcher.addPath(m_path);
}

void DeviceAgentSettingsWatch::check()
{
    watchFile();
    QString why;
    const std::optional<QByteArray> bytes = readSmallFile(m_path, kMaxSettingsFileBytes, &why);
    const uint owner = QFileInfo(m_path).ownerId();
    if (bytes == m_seen && why == m_seenWhy && owner == m_seenOwner)
        return;
    QString error;
    const std::optional<DeviceAgentSettings> settings = DeviceAgentSettings::read(&error);
    // read() may have written a fresh file in place of a missing or foreign one.
    m_seen = readSmallFile(m_path, kMaxSettingsFileBytes, &m_seenWhy);
    m_seenOwner = QFileInfo(m_path).ownerId();
    if (!settings) {
        m_log(QStringLiteral("Device agent settings: %1; the settings read before stay in use").arg(error));
        return;
    }
    if (!error.isEmpty())
        m_log(QStringLiteral("Device agent settings: ") + error);
    m_apply(*settings);
}
