#include <thread>
#include <vector>

#include "dedup/helper_threads.h"

namespace dedup {

size_t RunOnHelpersAndHere(size_t helpers, const std::function<void()>& work) {
    std::vector<std::thread> threads;
    threads.reserve(helpers);  // before any starts: no thread is left unjoined
    for (size_t i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (...) {  // no thread, or no memory for one
            break;       // fewer threads: the others take up the work
        }
    }
    work();
    for (std::thread& thread : threads) thread.join();
    return threads.size();
}

}  // namespace dedup
