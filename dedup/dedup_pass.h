#pragma once
// The one job: sort the lines of a file and write them beside it with repeats removed.

#include <cstdint>
#include <string>
#include <string_view>

#include "dedup/progress.h"
#include "dedup/tuning.h"

namespace dedup {

enum class DedupMode {
    KeepOne,           // one copy of every distinct line
    DropWithOriginal,  // only the lines that occur once
};

// What a pass did.
struct PassResult {
    uint64_t lines = 0;     // lines read, repeats included
    uint64_t distinct = 0;  // distinct lines, the empty line included when present
    uint64_t written = 0;   // lines written to the output
    bool external = false;  // true when sorted runs went through the disk
    uint32_t runs = 0;      // sorted runs written from the input's chunks (0 in memory)
};

struct PassOptions {
    // The memory the pass may hold, in bytes (at least kMinimumBudget is used); 0 for
    // DefaultMemoryBudget(). A file whose pass fits is sorted in memory; a larger one in
    // sorted runs on disk, in the output's folder, with the same output.
    uint64_t memoryBudget = 0;
    // The encoding of an input without a byte-order mark, by name; "" for the bytes as they
    // are, in the locale's character set. A wide one ("UTF-16LE", "UTF-32BE") is read as
    // that text in UTF-8 would be and the output written in it, without a mark; any other
    // (IsKnownEncoding: "UTF-8", "KOI8-R", "CP866") is the character set lines are collated
    // in, their bytes written as they are. A file with a mark is read by its mark.
    std::string encoding;
    Tuning tuning;
};

// True when PassOptions::encoding may name encoding on this platform.
bool IsKnownEncoding(std::string_view encoding);

// Sorts the lines of inputPath and writes the kept lines, in line order, each followed by
// CR LF, to OutputFileOnDisk(OutputFileNameFor(inputPath)). Empty lines are never
// written. Progress: see PassMeter (minimum 0, then the maximum once, then positions that
// never go back and end at the maximum). The output is flushed to disk and replaces an
// earlier one only when complete; the input is never changed.
// Throws EFCreateError "Cannot create file <output>" before anything is read when the
// output cannot be created; EFOpenError "Cannot open file <input>"; EOutOfResources
// "Unable to insert a line" when memory runs out; EInOutError "Cannot read file <input>:
// <reason>"; EInOutError "Cannot write file <output>: <reason>" when writing fails;
// EFCreateError "Cannot create file <folder>.nembrel run" or EInOutError "Cannot write
// file <folder>.nembrel run: <reason>" when a sorted run cannot be created or written (a
// full disk); EAbort soon after progress.StopRequested() answers true. After any failure
// no new output and no file of the pass is left, and an earlier output is untouched.
// Nothing of the file is held once it returns.
PassResult RunDedupPass(const std::string& inputPath, DedupMode mode, Progress& progress);
PassResult RunDedupPass(const std::string& inputPath, DedupMode mode, Progress& progress,
                        const PassOptions& options);

}  // namespace dedup
