#include "launcher/custom_code/platform/freed_memory.h"

#include <malloc.h>

void returnFreedBigBlocks()
{
    // glibc's first threshold, fixed: setting it turns its raising off.
    constexpr int kOwnPagesFrom = 128 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
}
