#include <windows.h>
// <windows.h> first: the other system headers use its types.
#include <psapi.h>
#include <shellapi.h>

#include <csignal>

#include "bench_platform.h"
#include "dedup/files/wide_text_windows.h"

std::vector<std::string> Arguments(int, char**) {
    // The wide command line: argv holds the arguments in the ANSI code page.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide != nullptr && i < count; ++i)
        arguments.push_back(dedup::windows::Narrow(wide[i]));
    LocalFree(wide);
    return arguments;
}

void OnStopRequest(void (*onStop)(int)) {
    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);
    std::signal(SIGBREAK, onStop);
}

double PeakMemoryMiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}
