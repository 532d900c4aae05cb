/*
 * Reads the downloading version's system name and its sync state's files to download and last
 * check time.
 */
#include "launcher/actions/pending_download.h"

#include "launcher/app_state.h"

VersionDownload::Pending pendingDownload()
{
    const QVAppState *app = QVAppState::instance();
    return {app->downloadingVersion.systemName(), app->downloadingSyncState.filesToDownload(),
            app->downloadingSyncState.lastCheckTime()};
}
