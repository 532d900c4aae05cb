#pragma once
// What /proc says of processes a test started: alive (a zombie has ended and
// only waits to be reaped) and which ones are still in a process group.
#include <QList>
#include <QString>

namespace testsupport {

bool isAlive(qint64 pid);
// The live processes whose process group is `group`.
QList<qint64> livePidsInGroup(qint64 group);

} // namespace testsupport
