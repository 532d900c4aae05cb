#pragma once
// Big blocks freed go back to the system. glibc raises its threshold for
// giving a block pages of its own to the largest block freed so far (up to
// 32 MiB): after the first big knowledge list, every later body and socket
// buffer is carved from the heap, and the pages of those freed there stay
// with the process. Windows' heap hands big blocks back by itself.
void returnFreedBigBlocks();
