#include <malloc.h>

#include "heap_release.h"

namespace {
// Blocks from this size up are mapped for themselves and unmapped when freed.
constexpr int kMapThreshold = 4 << 20;
}  // namespace

void LimitHeapRetention() {
    // A fixed threshold turns off glibc's sliding one: after a big block is freed, glibc
    // would serve blocks up to 32 MiB from the threads' arenas and keep up to twice that
    // unreturned at each arena's top, which malloc_trim does not reach for threads' arenas.
    mallopt(M_MMAP_THRESHOLD, kMapThreshold);
}

void ReleaseFreeHeap() {
    malloc_trim(0);
}
