#include "launcher/custom_code/platform/folder_opener.h"

#include <QDir>
#include <QProcess>

namespace {
class ExplorerFolderOpener : public FolderOpener
{
public:
    bool openFolder(const QString &path, QString *error) override
    {
        // The path is the only argument, no shell; explorer's exit code means nothing.
        if (QProcess::startDetached(QStringLiteral("explorer"), {QDir::toNativeSeparators(path)}))
            return true;
        if (error)
            *error = QStringLiteral("explorer could not be started");
        return false;
    }
};
}

FolderOpener *createPlatformFolderOpener()
{
    return new ExplorerFolderOpener;
}
