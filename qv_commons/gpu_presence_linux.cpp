#include "qv_commons/gpu_presence.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace qv {

bool hasOpenableRenderNode(const QString &deviceFolder)
{
    // Device files are "system" entries to QDir; a node left dangling by a
    // removed device is one too, and fails to open.
    const QStringList nodes =
        QDir(deviceFolder).entryList({QStringLiteral("renderD*")}, QDir::Files | QDir::System, QDir::Name);
    for (const QString &node : nodes) {
        // Opening a node asks the kernel's driver only; Mesa is not loaded.
        const int fd = ::open(QFile::encodeName(QDir(deviceFolder).filePath(node)).constData(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

bool pcHasGpu()
{
#ifdef Q_OS_LINUX
    return hasOpenableRenderNode(QStringLiteral("/dev/dri"));
#else
    return false;
#endif
}

} // namespace qv
