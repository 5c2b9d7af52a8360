#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/error_console.h"
#include "cli/stop_request.h"
#include "dedup/files/standard_streams.h"

namespace cli {

namespace {

// Thrown by the tick of a write to standard error to give it up.
struct GivenUp {};

}  // namespace

void WriteError(std::string_view utf8) {
    // A reader that does not read holds the write up: given up once a stop has come, so
    // that the stop is heard.
    try {
        dedup::WriteStandardOutput(utf8.data(), utf8.size(),
                                   [](uint64_t) {
                                       if (StopRequested()) throw GivenUp();
                                   },
                                   {STDERR_FILENO, dedup::kStandardErrorName});
    } catch (...) {
        // Nowhere left to say it.
    }
}

bool ErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

int ErrorTerminalWidth() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
    return size.ws_col;
}

}  // namespace cli
