#pragma once
// A file manager for tests: records the folders it is asked to show.
#include "launcher/custom_code/platform/folder_opener.h"

#include <QStringList>

namespace testsupport {

class RecordingOpener : public FolderOpener
{
public:
    QStringList opened;
    bool openFolder(const QString &path, QString *) override
    {
        opened << path;
        return true;
    }
};

} // namespace testsupport
