/*
 * Always answers false, with no system call made.
 */
#include "launcher/custom_code/platform/root_user.h"

bool runsAsRoot()
{
    return false;
}
