#include "launcher/custom_code/platform/game_folder_platform.h"

namespace game_folder_platform {
QString defaultDownloadsRoot()
{
    return QStringLiteral("C:\\HolvaneGames");
}

// NTFS folder names ignore case: "game" and "Game" are the same folder.
Qt::CaseSensitivity folderNameCaseSensitivity()
{
    return Qt::CaseInsensitive;
}
}
