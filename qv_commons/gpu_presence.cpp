#include "qv_commons/gpu_presence.h"

#include <QStringList>

namespace qv {

bool isSoftwareRenderer(const QString &renderer)
{
    static const QStringList software = {QStringLiteral("llvmpipe"),  QStringLiteral("softpipe"),
                                         QStringLiteral("swrast"),    QStringLiteral("Microsoft Basic Render Driver"),
                                         QStringLiteral("GDI Generic"), QStringLiteral("SwiftShader")};
    if (renderer.trimmed().isEmpty())
        return true;
    for (const QString &name : software)
        if (renderer.contains(name, Qt::CaseInsensitive))
            return true;
    return false;
}

bool gpuDrawsHere(bool adapterPresent, const std::function<QString()> &renderer)
{
    // A node that opens says nothing of the driver behind it: a PC or VM
    // whose driver falls back to software would draw every frame on the CPU.
    return adapterPresent && !isSoftwareRenderer(renderer());
}

} // namespace qv
