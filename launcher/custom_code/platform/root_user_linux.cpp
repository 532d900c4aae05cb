/*
 * Tests the effective user id, not the real one, so a setuid-root run counts as root.
 */
#include "launcher/custom_code/platform/root_user.h"

#include <unistd.h>

bool runsAsRoot()
{
    return ::geteuid() == 0;
}
