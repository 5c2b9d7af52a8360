#pragma once
// The standard error stream of the command-line programs (error_console_<system>.cpp): the
// only stream they write on, so that standard output stays free for a result.

#include <string_view>

namespace cli {

// Writes UTF-8 text on standard error at once. On Windows a console gets it as UTF-16,
// so that it reads right whatever the console's code page; a file or a pipe gets UTF-8. A
// write that fails is dropped (there is nowhere left to say it), and so is one held up by
// a reader that does not read once a stop has been asked for (POSIX).
void WriteError(std::string_view utf8);

// True when standard error is a terminal (a console on Windows) rather than a file or a
// pipe.
bool ErrorIsTerminal();

// The terminal's width in columns; 80 when it cannot be told.
int ErrorTerminalWidth();

}  // namespace cli
