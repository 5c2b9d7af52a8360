#pragma once
// The entry of the command-line programs, one per platform (program_entry_<system>.cpp):
// main on POSIX systems, the wide wmain on Windows, so that a file name in any script
// arrives whole. It hands the arguments after the program's name, in UTF-8, to
// ProgramMain and returns what ProgramMain returns. On Windows "/?" arrives as "--help".

#include <string>
#include <vector>

// Defined by each program linked with the entry.
int ProgramMain(const std::vector<std::string>& arguments);
