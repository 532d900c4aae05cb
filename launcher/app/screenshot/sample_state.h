#pragma once
// A made-up app state for `make screenshot STATE=<file>`: a small JSON object
// whose keys are fields of QVAppState, records in their backend form:
//   {"appVersion": "1.14.25-rc.3", "gameZoneCode": "A12",
//    "device": {...}, "devices": [{...}], "versions": [{...}], "viewedVersions": ["..."],
//    "currentGameVersion": {...}, "downloadingVersion": {...}, "downloadingSyncState": {...},
//    "downloadsPath": "~/HolvaneGames", "games": [{...}], "gameServer": {...}}
// Unknown keys are an error, so a typing mistake does not pass unseen.
#include "launcher/backend/schema/structs/game_metadata_struct.h"

#include <QList>
#include <QString>

bool applySampleState(const QString &path, QString *error);
// The games the last applied state named: the games page reloads its list
// on opening, so a sample puts these back afterwards.
const QList<GameMetadataStruct> &sampleStateGames();
