#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "dedup/memory/memory_budget.h"
#include "dedup/memory/proc_status_posix.h"

namespace dedup {

uint64_t StatusBytes(const char* file, const std::string& name) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, name.size(), name) == 0 && line.size() > name.size() &&
            line[name.size()] == ':') {
            return std::stoull(line.substr(name.size() + 1)) * 1024;
        }
    }
    return 0;
}

namespace {

// A number alone in a file ("max" and anything unreadable: no limit).
uint64_t NumberIn(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    if (!(in >> text) || text.empty() || text.find_first_not_of("0123456789") != text.npos)
        return kNoLimit;
    try {
        return std::stoull(text);
    } catch (...) {
        return kNoLimit;
    }
}

uint64_t SoftLimit(int resource) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kNoLimit;
    return limit.rlim_cur;
}

// The control group's limit and use, v2 ("0::/path") or v1 ("N:memory:/path"); the group's
// own folder when the hierarchy is mounted whole, else the mount's root (in a container).
void ProbeGroup(MemoryFacts& facts) {
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        const size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == line.npos || second == line.npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        std::string root, limitFile, usageFile;
        if (line.compare(0, 3, "0::") == 0) {
            root = "/sys/fs/cgroup";
            limitFile = "/memory.max";
            usageFile = "/memory.current";
        } else if (controllers == "memory") {
            root = "/sys/fs/cgroup/memory";
            limitFile = "/memory.limit_in_bytes";
            usageFile = "/memory.usage_in_bytes";
        } else {
            continue;
        }
        for (const std::string& folder : {root + (path == "/" ? "" : path), root}) {
            const uint64_t limit = NumberIn(folder + limitFile);
            // v1 writes a huge number for "no limit".
            if (limit == kNoLimit || limit >= (uint64_t{1} << 60)) continue;
            if (limit < facts.groupLimit) {
                facts.groupLimit = limit;
                const uint64_t used = NumberIn(folder + usageFile);
                facts.groupUsed = used == kNoLimit ? 0 : used;
            }
            break;
        }
    }
}

}  // namespace

MemoryFacts ProbeMemory() {
    MemoryFacts facts;
    try {
        facts.available = StatusBytes("/proc/meminfo", "MemAvailable");
        facts.addressSpaceLimit = SoftLimit(RLIMIT_AS);
        facts.addressSpaceUsed = StatusBytes("/proc/self/status", "VmSize");
        facts.dataLimit = SoftLimit(RLIMIT_DATA);
        facts.dataUsed = StatusBytes("/proc/self/status", "VmData");
        ProbeGroup(facts);
    } catch (...) {
        // An unreadable or odd file leaves what is known so far.
    }
    return facts;
}

}  // namespace dedup
