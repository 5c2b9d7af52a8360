#pragma once
// The one job: sort the lines of a file and write them beside it with repeats removed.

#include <string>

#include "progress.h"
#include "sorted_line_list.h"

namespace dedup {

enum class DedupMode {
    KeepOne,           // one copy of every distinct line
    DropWithOriginal,  // only the lines that occur once
};

// Loads inputPath into lines and writes the kept lines, in line order, each followed by
// CR LF, to OutputFileOnDisk(OutputFileNameFor(inputPath)). Empty lines are never
// written. Progress goes from 0 to the number of lines (scaled down when that exceeds
// the 32-bit range). The output replaces an earlier one only when complete; the input
// is never changed.
// Throws EFCreateError "Cannot create file <output>" before anything is read when the
// output cannot be created; the load's failures (EFOpenError "Cannot open file
// <input>", EOutOfResources "Unable to insert a line", EInOutError); EInOutError
// "Cannot write file <output>: <reason>" when writing fails. After any failure no new
// output and no temporary file is left, and an earlier output is untouched.
void RunDedupPass(const std::string& inputPath, DedupMode mode, SortedLineList& lines,
                  Progress& progress);

}  // namespace dedup
