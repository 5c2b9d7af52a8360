#include <windows.h>

#include <atomic>

#include "cli/stop_request.h"

namespace cli {

namespace {

std::atomic<bool> stopRequested{false};

// Called by the system on a thread of its own.
BOOL WINAPI NoteConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    stopRequested.store(true, std::memory_order_relaxed);
    return TRUE;  // handled: the process goes on and ends the pass itself
}

}  // namespace

void WatchStopRequests() {
    // A process started in a new process group ignores Ctrl+C until told otherwise.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(NoteConsoleEvent, TRUE);
}

bool StopRequested() {
    return stopRequested.load(std::memory_order_relaxed);
}

int StopExitStatus() {
    return 130;  // Ctrl+C and Ctrl+Break alike, as SIGINT
}

}  // namespace cli
