#pragma once
// Puts a finished file in place of its target in one step, for any name the
// file system holds (std::filesystem throws on non-ASCII under the "C" locale).
#include <QString>

namespace file_replace {
// Renames `from` over `to`, replacing a file already there. On failure the
// target is unchanged and `error` says why.
bool replaceFile(const QString &from, const QString &to, QString *error);
}
