#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "cli/error_console.h"

namespace cli {

void WriteError(std::string_view utf8) {
    while (!utf8.empty()) {
        const ssize_t written = write(STDERR_FILENO, utf8.data(), utf8.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // nowhere left to say it
        utf8.remove_prefix(static_cast<size_t>(written));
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
