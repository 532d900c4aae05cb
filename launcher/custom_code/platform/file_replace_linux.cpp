/*
 * Replaces the target with POSIX rename, which swaps the name in one step on the same file system;
 * both paths go through QFile::encodeName.
 */
#include "launcher/custom_code/platform/file_replace.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace file_replace {
bool replaceFile(const QString &from, const QString &to, QString *error)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    // errno is read right after the failed rename, before another call can change it.
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}
}
