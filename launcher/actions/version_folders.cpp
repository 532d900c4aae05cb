/*
 * Reads the downloads root, zone split and device zone code from the app state and hands them on
 * as one folder rule.
 */
#include "launcher/actions/version_folders.h"

#include "launcher/app_state.h"

QString getDownloadsPath()
{
    const QString chosen = QVAppState::instance()->downloadsPath();
    return chosen.isEmpty() ? defaultDownloadsPath() : chosen;
}

bool isUsingGameZonePath()
{
    // Two or more device records turn the zone level on; one or none keeps versions directly under
    // the root.
    return QVAppState::instance()->devices.size() > 1;
}

VersionFolderRule currentFolderRule()
{
    VersionFolderRule rule;
    rule.downloadsRoot = getDownloadsPath();
    rule.splitByZone = isUsingGameZonePath();
    rule.zoneCode = QVAppState::instance()->device().gameZoneCode();
    return rule;
}

QStringList untrackedVersionFolders()
{
    QStringList systemNames;
    for (const VersionStruct &version : std::as_const(QVAppState::instance()->versions))
        systemNames << version.systemName();
    return getUntrackedDirectories(getDownloadsPath(), systemNames);
}
