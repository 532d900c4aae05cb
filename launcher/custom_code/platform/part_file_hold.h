#pragma once
// A download's part file is marked as its writer's for as long as the writer
// keeps it open, in a way the operating system ends with the writer (a crash
// or a kill included): on Linux an advisory lock (flock) on the open file, on
// Windows the open file's share mode, which lets no other handle delete it.
// A clean-up asks the system, never the file's name, whether a writer lives.
#include <QString>
#include <memory>

class QFile;

namespace part_file_hold {

// Marks the part file just opened as held by this writer until `keep` is
// released, which the writer does once the file has its target's name (the
// mark may outlive the QFile's own handle). False with the reason when the
// mark cannot be had or a clean-up removed the file as it was being opened
// (the caller opens it again).
bool holdPartFile(QFile &file, std::shared_ptr<void> *keep, QString *error);

enum class Removal {
    Removed,
    Held,      // a live writer holds it
    NotAFile,  // a link, a folder or anything but a regular file: left alone
    Failed,    // no right to it, or the system refused
};

// Removes the regular file at `path` when no live writer holds it; never a
// link (not followed either) and never a folder. `size` gets the bytes freed.
Removal removeUnheldPartFile(const QString &path, qint64 *size);

} // namespace part_file_hold
