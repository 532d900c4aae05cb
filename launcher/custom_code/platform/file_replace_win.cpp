/*
 * Moves the file with MoveFileExW, replacing any existing target; write-through makes the call
 * return only after the move has been flushed to disk.
 */
#include "launcher/custom_code/platform/file_replace.h"

#include <QDir>

#include <windows.h>

namespace file_replace {
bool replaceFile(const QString &from, const QString &to, QString *error)
{
    const QString source = QDir::toNativeSeparators(from);
    const QString target = QDir::toNativeSeparators(to);
    if (MoveFileExW(reinterpret_cast<LPCWSTR>(source.utf16()), reinterpret_cast<LPCWSTR>(target.utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // GetLastError is read right after the failed call, before anything else can overwrite it.
    if (error)
        *error = qt_error_string(int(GetLastError()));
    return false;
}
}
