#pragma once
// Runs independent tasks on the machine's cores: each thread takes the next task not yet
// taken, so long tasks listed first balance best. The first exception thrown by a task is
// rethrown once all threads have stopped. Without threads to be had, runs them in turn.

#include <functional>
#include <vector>

namespace dedup {

void RunTasks(const std::vector<std::function<void()>>& tasks);

}  // namespace dedup
