#pragma once
// Whether standard input is a terminal (terminal_input_<system>.cpp): a program that reads
// it when no file is named waits there for a user who may not know it.

namespace cli {

// True when standard input is a terminal (a console on Windows) rather than a file, a
// pipe or a device.
bool InputIsTerminal();

}  // namespace cli
