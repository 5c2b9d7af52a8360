#include <windows.h>

#include "cli/terminal_input.h"

namespace cli {

bool InputIsTerminal() {
    // A console's input has a mode; a file, a pipe or NUL has none.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

bool OutputIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace cli
