#pragma once
// The sizes that choose code paths, in one place so that tests and fuzzers can make small
// inputs take the paths that large ones take. The defaults are what the benchmarks chose.

#include <cstdint>

namespace dedup {

struct Tuning {
    // Counting below this many bytes of text stays on one thread.
    uint64_t parallelCountBytes = uint64_t{1} << 20;
    // Sorting fewer distinct lines than this stays on one thread.
    uint64_t parallelSortLines = 20000;
    // The most input one sorted run takes.
    uint64_t maxChunkBytes = uint64_t{16} << 20;
    // The least input a chunk takes, whatever the budget (a longer line still fits whole).
    uint64_t minChunkBytes = uint64_t{1} << 10;
    // Memory a distinct line costs while counted and sorted, beyond its text.
    uint64_t bytesPerLine = 56;
    // From this many bytes of runs on, the last merge takes the two halves of the line
    // order on two cores.
    uint64_t parallelMergeBytes = uint64_t{8} << 20;
    // Every so many records of a run, where it stands in the file is kept, to split runs.
    uint64_t runMarkEvery = 1024;
    // The most runs merged at once; 0 chooses from the budget.
    uint32_t maxFanIn = 0;
    // Sorts in runs on disk even when the pass would fit its budget in memory.
    bool alwaysExternal = false;
};

}  // namespace dedup
