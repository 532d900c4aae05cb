#pragma once
// The check of a downloads root the operator types on the settings page. The
// versions page offers the root's unknown folders for deletion, so a relative
// path, a drive or share root or "/" must never become the root.
#include <QString>
#include <optional>

enum class DownloadsRootProblem { None, NotAbsolute, DriveOrShareRoot, NotCreatable, NotFolder, NotWritable };

struct DownloadsRootCheck
{
    // The form to store ("" = the built-in root); none when refused.
    std::optional<QString> root;
    DownloadsRootProblem problem = DownloadsRootProblem::None;
};

// Trims the text; "" keeps the built-in root. Anything else must be an
// absolute folder that is no drive, share or "/" root, and that exists (it is
// created when missing) and takes a new file.
DownloadsRootCheck checkDownloadsRoot(const QString &typed);
