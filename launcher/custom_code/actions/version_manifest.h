#pragma once
// Reading a version manifest: {"files": [{"relative_path", "hash", "size"}, ...]}.
#include "launcher/backend/schema/structs/file_manifest_struct.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// Larger manifest bodies are refused before they are parsed.
inline constexpr qint64 kMaxManifestBytes = 64 * 1024 * 1024;
// Sizes are JSON numbers: beyond 2^53 they are no longer exact integers.
inline constexpr qint64 kMaxManifestFileSize = qint64(1) << 53;

// The entries of a manifest body, each with its checked relative path and the
// manifest's folder URL; none with the reason when the body is no manifest or
// any item is invalid (a missing or mistyped field, a size outside
// 0..kMaxManifestFileSize, a path that is refused).
std::optional<QList<FileManifestStruct>> parseVersionManifest(const QByteArray &body, const QString &manifestUrl,
                                                              QString *error);
