#pragma once
// Linux's own account of a process's memory, from a /proc status file.

#include <cstdint>
#include <string>

namespace dedup {

// The figure of a "Name:   123 kB" line of the status file (/proc/self/status, or a
// cgroup's or another process's), in bytes; 0 when the file or the line is missing.
uint64_t StatusBytes(const char* file, const std::string& name);

}  // namespace dedup
