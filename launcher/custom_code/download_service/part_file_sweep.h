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
    // Part files that a live transfer holds (of this launcher or another
    // sharing the folder): left alone.
    int held = 0;
    // Part files that could not be removed (no right to them).
    int failed = 0;
};

// Removes below `root` (every level) the regular files named exactly as part
// files that no live transfer holds, whichever process named them: the
// system, not the name, says whether their writer still runs (see
// part_file_hold.h). Links are neither followed nor removed, folders never.
// Blocking: run it off the UI thread.
PartFileSweep removeOrphanPartFiles(const QString &root);

// The sweep of the downloads root `root` on a worker; the day log says what it
// freed. `done` (optional) gets the outcome on the UI thread.
void sweepOrphanPartFiles(const QString &root, std::function<void(PartFileSweep)> done = {});
