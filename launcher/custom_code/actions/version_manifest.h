#pragma once
// Reading a version manifest: {"files": [{"relative_path", "hash", "size"}, ...]}.
#include "launcher/backend/schema/structs/file_manifest_struct.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The entries of a manifest body, each with its checked relative path and the
// manifest's folder URL; none with the reason when the body is no manifest or
// any item is invalid (a missing or mistyped field, a path that is refused).
std::optional<QList<FileManifestStruct>> parseVersionManifest(const QByteArray &body, const QString &manifestUrl,
                                                              QString *error);
