/*
 * Empty on Windows, so callers may call it on every platform.
 */
#include "launcher/custom_code/platform/freed_memory.h"

void returnFreedBigBlocks() {}
