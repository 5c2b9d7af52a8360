#include "dedup/parallel_tasks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "dedup/helper_threads.h"

namespace dedup {

size_t RunTasks(const std::vector<std::function<void()>>& tasks, bool parallel) {
    if (tasks.empty()) return 0;  // no helper threads to count down from
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < tasks.size();) {
            try {
                tasks[i]();
            } catch (...) {
                std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    const size_t cores = parallel ? Cores() : 1;
    const size_t helpers = std::min<size_t>(cores, tasks.size()) - 1;
    const size_t ran = RunOnHelpersAndHere(helpers, work) + 1;
    if (failure) std::rethrow_exception(failure);
    return ran;
}

size_t Cores() {
    return std::max(1u, std::thread::hardware_concurrency());
}

void RunOverRanges(size_t count, size_t shares, bool parallel,
                   const std::function<void(size_t share, size_t begin, size_t end)>& work) {
    std::vector<std::function<void()>> tasks;
    for (size_t s = 0; s < shares; ++s) {
        const size_t begin = count * s / shares, end = count * (s + 1) / shares;
        if (begin != end) tasks.push_back([&work, s, begin, end] { work(s, begin, end); });
    }
    RunTasks(tasks, parallel);
}

}  // namespace dedup
