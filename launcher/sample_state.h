#pragma once
// A made-up app state for `make screenshot STATE=<file>`: a small JSON object
// whose keys are fields of QVAppState, records in their backend form:
//   {"appVersion": "1.14.25-rc.3", "gameZoneCode": "A12",
//    "device": {...}, "devices": [{...}], "versions": [{...}], "viewedVersions": ["..."],
//    "currentGameVersion": {...}, "downloadingVersion": {...}, "downloadingSyncState": {...},
//    "downloadsPath": "~/HolvaneGames"}
// Unknown keys are an error, so a typing mistake does not pass unseen.
#include <QString>

bool applySampleState(const QString &path, QString *error);
