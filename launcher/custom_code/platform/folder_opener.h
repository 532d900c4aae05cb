#pragma once
// Shows a folder to the operator in the desktop's file manager: explorer on
// Windows, the desktop's own opener elsewhere. Tests put a recorder in its place.
#include <QString>

class FolderOpener
{
public:
    virtual ~FolderOpener() = default;
    // False with the reason when the file manager could not be started.
    virtual bool openFolder(const QString &path, QString *error) = 0;

    static FolderOpener &instance();
    // Replaces the platform opener (nullptr restores it); the caller keeps ownership.
    static void setInstanceForTesting(FolderOpener *opener);
};

// The platform's opener (folder_opener_win.cpp / folder_opener_linux.cpp).
FolderOpener *createPlatformFolderOpener();
