#pragma once
// For the POSIX input file only, and its tests: the read that waits for data.

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>

#include "dedup/work_tick.h"

namespace dedup::posix {

// read(2), or a stand-in for tests.
using ReadCall = ssize_t (*)(int fd, void* into, size_t size);

// Reads up to size bytes from fd as read does, again when interrupted. A descriptor with
// no data yet (EAGAIN: a pipe read without blocking) is waited on a short while at a time,
// calling waiting(0) before each wait: a tick that throws (a stop) ends the wait. Returns
// what read returns: -1 with errno set on a failure.
ssize_t ReadWhenReady(int fd, char* into, size_t size, const WorkTick& waiting,
                      ReadCall read = ::read);

}  // namespace dedup::posix
