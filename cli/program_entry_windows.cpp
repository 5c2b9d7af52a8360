#include <cwchar>

#include "cli/program_entry.h"
#include "dedup/files/wide_text_windows.h"

// Linked with -municode: the arguments in UTF-16, never through the ANSI code page.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        // "/?" is how a Windows console program is asked for its help; no file can have
        // that name there.
        arguments.push_back(std::wcscmp(argv[i], L"/?") == 0 ? "--help"
                                                             : dedup::windows::Narrow(argv[i]));
    }
    return ProgramMain(arguments);
}
