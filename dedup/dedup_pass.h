#pragma once
// The one job: sort the lines of a file and write them beside it with repeats removed.

#include <string>
#include <string_view>

#include "dedup/pass_options.h"
#include "dedup/progress.h"

namespace dedup {

// True when PassOptions::encoding may name encoding on this platform.
bool IsKnownEncoding(std::string_view encoding);

// Sorts the lines of inputPath and writes the kept lines, in line order, each followed by
// CR LF, to OutputFileOnDisk(OutputFileNameFor(inputPath)). Empty lines are never
// written. PassOptions may change the rules, the line end and the output's place. Progress: see
// PassMeter (minimum 0, then the maximum once, then positions that never go back and end at the
// maximum). The output is flushed to disk and replaces an earlier one only when complete; the input
// is never changed. Throws EFCreateError "Cannot create file <output>" before anything is read when
// the output cannot be created; EFOpenError "Cannot open file <input>: <reason>";
// EOutOfResources "Unable to insert a line" when memory runs out; EInOutError "Cannot read file
// <input>: <reason>"; EInOutError "Cannot write file <output>: <reason>" when writing fails;
// EFCreateError "Cannot create file <folder>.nembrel run" or EInOutError "Cannot write file
// <folder>.nembrel run: <reason>" when a sorted run cannot be created or written (a full disk);
// EFCreateError "Cannot create file <output>: It is the input, whose text ends at a NUL at byte
// <n>; <m> bytes after it would be lost" when the output would replace the input and the text ended
// before the file's end (PassResult::nulAt); EAbort soon after progress.StopRequested() answers
// true. After any failure no new output and no file of the pass is left, and an earlier output is
// untouched. Nothing of the file is held once it returns.
PassResult RunDedupPass(const std::string& inputPath, DedupMode mode, Progress& progress);
PassResult RunDedupPass(const std::string& inputPath, DedupMode mode, Progress& progress,
                        const PassOptions& options);

}  // namespace dedup
