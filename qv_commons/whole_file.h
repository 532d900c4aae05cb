#pragma once
// Writes a file whole or not at all: the bytes go to a temporary file beside
// the target, which replaces the target only when every byte is on disk.
// Reads a small settings file whole, refusing anything that is not one.
#include <QByteArray>
#include <QString>
#include <optional>

enum class FileAccess { Default, OwnerOnly };

// Creates the parent folder when missing (as makeFolder does, owner-only
// folders on every platform for OwnerOnly).
// Never writes through a symbolic link: a link in the target's place is
// refused. On failure the old file stays as it was and `error` (when given)
// says why.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                    FileAccess access = FileAccess::Default);

// The bytes of a regular file of at most `maxBytes`; none with the reason for
// anything else (missing, a folder, a FIFO or device, too big), so a settings
// file can neither block the start nor fill the memory.
std::optional<QByteArray> readSmallFile(const QString &path, qint64 maxBytes, QString *error = nullptr);
// A venue's settings file holds a few keys; anything bigger is not one.
inline constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;
