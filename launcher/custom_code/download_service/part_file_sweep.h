#pragma once
// Part files that no running transfer owns: a download stopped by a crash, a
// kill or a power cut leaves its ".<16 hex>.<pid>-<run>.holvane_part" (named
// by the download run) beside its target, up to a whole file's size, until
// the next download of that version. The launcher sweeps them at start.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

struct PartFileName
{
    qint64 pid = 0;
    quint64 run = 0;
};

// The process and run a download's part file was named for; none for every
// other name (a part file's name is only ever that exact form).
std::optional<PartFileName> parsePartFileName(const QString &fileName);

struct PartFileSweep
{
    int removed = 0;
    qint64 bytesFreed = 0;
    // Part files that could not be removed (in use, no right to).
    int failed = 0;
};

// Removes below `root` (every level, symbolic links neither followed nor
// removed) the regular files named as part files of a process other than
// `ownPid`. This process's files belong to its own runs, which remove their
// part files when they stop and a folder's leftovers when they begin; one
// launcher runs per user, so a part file of another process is a dead one's.
// Blocking: run it off the UI thread.
PartFileSweep removeOrphanPartFiles(const QString &root, qint64 ownPid);

// The sweep of the downloads root `root` on a worker; the day log says what it
// freed. `done` (optional) gets the outcome on the UI thread.
void sweepOrphanPartFiles(const QString &root, std::function<void(PartFileSweep)> done = {});
