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

// The machine's cores, at least 1.
size_t Cores();

// Cuts [0, count) into shares ranges of about equal length and runs work(share, begin, end)
// for each that is not empty, as RunTasks runs its tasks. Many more shares than cores let
// the threads that meet slower ranges be made up for by the others.
void RunOverRanges(size_t count, size_t shares, bool parallel,
                   const std::function<void(size_t share, size_t begin, size_t end)>& work);

}  // namespace dedup
