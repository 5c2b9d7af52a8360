#include <atomic>
#include <csignal>

#include "cli/stop_request.h"

namespace cli {

namespace {

// Written by the handler alone; a lock-free atomic is safe there.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void NoteSignal(int signal) {
    stopSignal.store(signal, std::memory_order_relaxed);
}

}  // namespace

void WatchStopRequests() {
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // Calls the signal interrupts are restarted: the pass itself looks at the request.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() {
    return stopSignal.load(std::memory_order_relaxed) != 0;
}

int StopExitStatus() {
    return 128 + (stopSignal.load(std::memory_order_relaxed) == SIGTERM ? SIGTERM : SIGINT);
}

}  // namespace cli
