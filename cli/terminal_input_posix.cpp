/*
 * Asks isatty about the process's standard descriptors afresh at each call.
 */
#include <unistd.h>

#include "cli/terminal_input.h"

namespace cli {

bool InputIsTerminal() {
    return isatty(STDIN_FILENO) == 1;
}

bool OutputIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

}  // namespace cli
