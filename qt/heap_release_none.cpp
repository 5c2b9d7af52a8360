#include "heap_release.h"

void LimitHeapRetention() {}

void ReleaseFreeHeap() {}
