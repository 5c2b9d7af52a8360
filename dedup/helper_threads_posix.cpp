#include <system_error>
#include <thread>
#include <vector>

#include "dedup/helper_threads.h"

namespace dedup {

size_t RunOnHelpersAndHere(size_t helpers, const std::function<void()>& work) {
    std::vector<std::thread> threads;
    for (size_t i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads: the others take up the work
        }
    }
    work();
    for (std::thread& thread : threads) thread.join();
    return threads.size();
}

}  // namespace dedup
