/*
 * Downloads go to HolvaneGames in the user's home folder, and folder names are compared with case.
 */
#include "launcher/custom_code/platform/game_folder_platform.h"

#include <QDir>

namespace game_folder_platform {
QString defaultDownloadsRoot()
{
    return QDir::home().filePath(QStringLiteral("HolvaneGames"));
}

Qt::CaseSensitivity folderNameCaseSensitivity()
{
    return Qt::CaseSensitive;
}
}
