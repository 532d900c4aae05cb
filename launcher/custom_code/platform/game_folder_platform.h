#pragma once
// What the game folders need to know of the platform: the built-in downloads
// root and whether the file system tells folder names apart by case.
#include <QString>
#include <Qt>

namespace game_folder_platform {
QString defaultDownloadsRoot();
Qt::CaseSensitivity folderNameCaseSensitivity();
}
