/*
 * Reads /proc/<pid>/stat to tell whether processes live. statFields cuts the line after the last
 * ')' so a command name holding spaces or parentheses cannot shift the fields. isAlive and
 * livePidsInGroup then read the state (first field) and the process group (third field), and treat
 * state "Z" as ended.
 */
#include "tests/support/live_processes.h"

#include <QDir>
#include <QFile>

namespace {

// The fields after the command's closing parenthesis: state, ppid, pgrp, ...
QList<QByteArray> statFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The last ')' is taken because the command name may itself contain ')'.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    // Skipping ") " makes index 0 the state, 1 the parent and 2 the group.
    return line.mid(close + 2).split(' ');
}

} // namespace

namespace testsupport {

bool isAlive(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    // A stat file that cannot be opened, as for an exited and reaped process, gives an empty list,
    // which counts as not alive.
    return !fields.isEmpty() && fields.first() != "Z";
}

QList<qint64> livePidsInGroup(qint64 group)
{
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QList<QByteArray> fields = statFields(pid);
        // The size check keeps index 2 in range for a truncated line.
        if (fields.size() > 2 && fields.first() != "Z" && fields.at(2).toLongLong() == group)
            pids << pid;
    }
    return pids;
}

} // namespace testsupport
