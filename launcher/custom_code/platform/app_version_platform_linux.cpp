/*
 * Gives the build's LAUNCHER_VERSION as a string, or empty without it.
 */
#include "launcher/custom_code/platform/app_version_platform.h"

QString readProductVersion()
{
#ifdef LAUNCHER_VERSION
    return QStringLiteral(LAUNCHER_VERSION);
#else
    return {};
#endif
}
