/*
 * Helpers over versions: a test that every version's system name has been viewed, and a copy made
 * field by field through the setters.
 */
#include "launcher/quorvin/custom_functions.h"

#include "launcher/backend/schema/structs/version_struct.h"

bool isVersionsViewed(const QList<VersionStruct> &versions, const QStringList &viewedVersions)
{
    // An empty list counts as not viewed, rather than trivially viewed.
    if (versions.isEmpty())
        return false;
    for (const VersionStruct &v : versions)
        if (!viewedVersions.contains(v.systemName()))
            return false;
    return true;
}

VersionStruct getVersionCopy(const VersionStruct &version)
{
    VersionStruct copy;
    copy.setVersion(version.version());
    copy.setSystemName(version.systemName());
    copy.setChangelog(version.changelog());
    copy.setGeneralManifestUrl(version.generalManifestUrl());
    copy.setZoneManifestUrl(version.zoneManifestUrl());
    copy.setIsSynchronized(version.isSynchronized());
    copy.setReleaseDate(version.releaseDate());
    return copy;
}
