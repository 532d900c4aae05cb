/*
 * A test opener, when one is set, takes precedence; otherwise the platform opener is created on
 * first use and kept for the program's life.
 */
#include "launcher/custom_code/platform/folder_opener.h"

#include <memory>

namespace {
FolderOpener *g_testOpener = nullptr;
}

FolderOpener &FolderOpener::instance()
{
    if (g_testOpener)
        return *g_testOpener;
    // Built only on the first call made while no test opener is set.
    static std::unique_ptr<FolderOpener> platform(createPlatformFolderOpener());
    return *platform;
}

void FolderOpener::setInstanceForTesting(FolderOpener *opener)
{
    g_testOpener = opener;
}
