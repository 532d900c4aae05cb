/*
 * Opens the folder by handing a file URL to QDesktopServices, so the desktop's handler for
 * directories picks the file manager; on failure the message names the path.
 */
#include "launcher/custom_code/platform/folder_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
class DesktopFolderOpener : public FolderOpener
{
public:
    bool openFolder(const QString &path, QString *error) override
    {
        // QDesktopServices goes through the portal or xdg-open, whichever the desktop has.
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            return true;
        // error may be null; the caller then only gets the false.
        if (error)
            *error = QStringLiteral("no file manager could open %1").arg(path);
        return false;
    }
};
}

FolderOpener *createPlatformFolderOpener()
{
    return new DesktopFolderOpener;
}
