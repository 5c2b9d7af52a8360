#include <windows.h>

#include "dedup/memory/memory_budget.h"

namespace dedup {

MemoryFacts ProbeMemory() {
    MemoryFacts facts;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
        facts.available = status.ullAvailPhys;
        // The commit limit (memory plus page file) bounds what the process can hold.
        facts.groupLimit = status.ullTotalPageFile;
        facts.groupUsed = status.ullTotalPageFile - status.ullAvailPageFile;
        facts.addressSpaceLimit = status.ullTotalVirtual;
        facts.addressSpaceUsed = status.ullTotalVirtual - status.ullAvailVirtual;
    }
    return facts;
}

}  // namespace dedup
