#pragma once
// What the benchmark driver needs of the system (bench_platform_<system>.cpp).

#include <string>
#include <vector>

// The program's arguments after its name, in UTF-8.
std::vector<std::string> Arguments(int argc, char** argv);

// Calls onStop with the signal's number when the user asks the program to stop (SIGINT,
// SIGTERM; Ctrl+C or Ctrl+Break on Windows). onStop must only store the number.
void OnStopRequest(void (*onStop)(int));

// The most memory the process has held, in MiB.
double PeakMemoryMiB();
