#pragma once
// What the benchmark driver needs of the system beyond the command-line driver
// (bench_platform_<system>.cpp).

// The most memory the process has held, in MiB.
double PeakMemoryMiB();
