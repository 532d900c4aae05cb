#pragma once
// The download the version sync dialog handed to the rail's panel, as the app
// state holds it (QVAppState::downloadingVersion and downloadingSyncState).
#include "launcher/custom_code/download_service/version_download.h"

VersionDownload::Pending pendingDownload();
