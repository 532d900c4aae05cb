#pragma once
// The one check of paths and names that come from outside (manifests, the
// backend). Only the checked form travels on, so no file is ever read, written
// or deleted outside a version folder and no download leaves the manifest's host.
#include <QString>
#include <QUrl>
#include <optional>
#include <string_view>

// Suffix of the temporary file a download writes beside its target.
inline constexpr char kDownloadTempSuffix[] = ".holvane_part";

// A manifest's relative path in checked form: "\" read as a separator, "." and
// empty levels dropped, ".." resolved, levels joined with "/". Refused (none,
// with the reason) when empty, absolute (leading separator, drive letter, UNC),
// holding ":" or NUL, naming a reserved Windows device, ending a level in "." or
// " ", climbing out of the folder, ending in the download temporary suffix, or
// naming the sync marker or the config file at the top of the folder.
std::optional<QString> checkRelativePath(const QString &raw, QString *error = nullptr);

// A byte check of valid UTF-8 for the common case: true only when
// checkRelativePath accepts the path as it stands, unchanged. False means
// "ask checkRelativePath" (it may still accept it in another form).
bool isPlainRelativePath(std::string_view utf8);

// True when name is one plain path level: not empty, no separator, no ":" or
// NUL, not "." or "..", no reserved Windows device name.
bool isPlainPathSegment(const QString &name, QString *error = nullptr);

// The folder URL of a manifest: its last path segment dropped, then "/" appended
// unless the text already ends with one.
QString extractBaseUrl(const QString &url);

// Download address of a checked relative path: the base URL's scheme, host,
// port and folder path, then each level percent-encoded.
QUrl fileDownloadUrl(const QString &baseUrl, const QString &checkedPath);
