/*
 * Hands out one installer, built by the platform factory on first call.
 */
#include "launcher/custom_code/platform/update_installer.h"

#include <memory>

UpdateInstaller &UpdateInstaller::instance()
{
    // Made on the first call and kept until the program exits.
    static std::unique_ptr<UpdateInstaller> platform(createPlatformUpdateInstaller());
    return *platform;
}
