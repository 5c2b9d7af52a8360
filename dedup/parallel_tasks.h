#pragma once
// Runs independent tasks on the machine's cores: each thread takes the next task not yet
// taken, so long tasks listed first balance best. The first exception thrown by a task is
// rethrown once all threads have stopped. Runs them in turn on this thread when told
// that the work is too small to pay for threads, or when no thread can be had.

#include <cstddef>
#include <functional>
#include <vector>

namespace dedup {

// Returns how many threads ran the tasks, this one included: 0 when there are none.
size_t RunTasks(const std::vector<std::function<void()>>& tasks, bool parallel = true);

}  // namespace dedup
