#include "launcher/custom_code/platform/part_file_hold.h"

#include <QDir>
#include <QFile>

#include <windows.h>

namespace part_file_hold {

bool holdPartFile(QFile &file, std::shared_ptr<void> *keep, QString *error)
{
    // Qt opens a file sharing read and write but not delete: while the writer
    // keeps it open no other handle may delete or rename it, and the system
    // drops that with the writer's last handle. The writer's own rename needs
    // that handle closed, so nothing is kept beyond it.
    Q_UNUSED(file);
    Q_UNUSED(keep);
    Q_UNUSED(error);
    return true;
}

Removal removeUnheldPartFile(const QString &path, qint64 *size)
{
    const QString native = QDir::toNativeSeparators(path);
    // No sharing: a writer's open handle makes this fail with a sharing
    // violation. A reparse point (a link) is opened itself, never followed.
    HANDLE handle = CreateFileW(reinterpret_cast<LPCWSTR>(native.utf16()), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? Removal::Held : Removal::Failed;
    BY_HANDLE_FILE_INFORMATION info{};
    Removal removal = Removal::Failed;
    if (!GetFileInformationByHandle(handle, &info)) {
        removal = Removal::Failed;
    } else if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
        removal = Removal::NotAFile;
    } else {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        if (SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition))) {
            removal = Removal::Removed;
            if (size)
                *size = (qint64(info.nFileSizeHigh) << 32) | qint64(info.nFileSizeLow);
        }
    }
    // The file goes when this, its only handle, closes.
    CloseHandle(handle);
    return removal;
}

} // namespace part_file_hold
