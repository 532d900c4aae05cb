#pragma once
// Writes a file whole or not at all: the bytes go to a temporary file beside
// the target, which replaces the target only when every byte is on disk.
#include <QByteArray>
#include <QString>

enum class FileAccess { Default, OwnerOnly };

// Creates the parent folder when missing. On failure the old file stays as it
// was and `error` (when given) says why.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                    FileAccess access = FileAccess::Default);
