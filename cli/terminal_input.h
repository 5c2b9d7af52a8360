#pragma once
// Whether standard input or output is a terminal (terminal_input_<system>.cpp): a program
// that reads input when no file is named waits there for a user who may not know it, and a
// bar drawn on the screen that output is printed on would run into its lines.

namespace cli {

// True when standard input is a terminal (a console on Windows) rather than a file, a
// pipe or a device.
bool InputIsTerminal();

// True when standard output is a terminal (a console on Windows).
bool OutputIsTerminal();

}  // namespace cli
