#pragma once
// The app state's side of where versions live: the downloads root the
// operator chose and the folder rule in force, read here and handed to the
// jobs and folder functions below (launcher/custom_code/actions/game_folders.h).
#include "launcher/custom_code/actions/game_folders.h"

#include <QString>
#include <QStringList>

// The operator's root, or the built-in one when none is set.
QString getDownloadsPath();
// True when the PC has two or more zone records: version folders then get a
// level named by the device's zone code.
bool isUsingGameZonePath();
// The rule in force now: root, split by zone, this PC's zone code.
VersionFolderRule currentFolderRule();
// Folders below the root that no listed version's system name uses.
QStringList untrackedVersionFolders();
