#pragma once
// The one job: sort the lines of a file and write them beside it with repeats removed.

#include <cstdint>
#include <string>

#include "progress.h"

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
    uint32_t runs = 0;      // sorted runs written to disk (0 in memory)
};

// Sorts the lines of inputPath and writes the kept lines, in line order, each followed by
// CR LF, to OutputFileOnDisk(OutputFileNameFor(inputPath)). Empty lines are never
// written. Progress goes from 0 to the number of lines (scaled down when that exceeds
// the 32-bit range). The output replaces an earlier one only when complete; the input
// is never changed.
// Throws EFCreateError "Cannot create file <output>" before anything is read when the
// output cannot be created; the load's failures (EFOpenError "Cannot open file
// <input>", EOutOfResources "Unable to insert a line", EInOutError); EInOutError
// "Cannot write file <output>: <reason>" when writing fails; EAbort when
// progress.StopRequested() answers true. After any failure no new output and no
// temporary file is left, and an earlier output is untouched. Nothing of the file is
// held once it returns.
PassResult RunDedupPass(const std::string& inputPath, DedupMode mode, Progress& progress);

}  // namespace dedup
