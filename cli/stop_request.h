#pragma once
// The user's request to stop, for the command-line programs (stop_request_<system>.cpp):
// SIGINT and SIGTERM on POSIX systems; Ctrl+C and Ctrl+Break on Windows, which a console
// program gets instead of signals. The request is only noted; the pass sees it through
// StopRequested and ends cleanly, leaving nothing behind.

namespace cli {

// Starts noting stop requests instead of letting them end the process. Call once, before
// the first pass.
void WatchStopRequests();

// True once a request has come; any thread.
bool StopRequested();

// The exit status that tells how the program was stopped, as a shell reports a process
// ended by the signal: 130 for SIGINT, Ctrl+C and Ctrl+Break, 143 for SIGTERM; 130 when
// no request has come.
int StopExitStatus();

}  // namespace cli
