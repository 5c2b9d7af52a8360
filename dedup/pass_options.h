#pragma once
// What a pass is asked for and what it answers: the mode, the rules lines are told apart,
// ordered and written by, the line end, the options and the result (RunDedupPass in
// dedup_pass.h). Kept apart from the pass so that its parts can take them without it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dedup/tuning.h"

namespace dedup {

enum class DedupMode {
    KeepOne,           // one copy of every distinct line
    DropWithOriginal,  // only the lines that occur once
    OnlyRepeated,      // one copy of each line that occurs more than once
    // Every occurrence of each line that occurs more than once, as it stood: group by group
    // (each group's lines in the order they stand), or with keepOrder each where it stands.
    // LineRules::count takes no part.
    AllRepeated,
};

// How the lines are told apart, ordered and written. All off: the pass as the window's
// check box alone asks for it.
//
// A line's comparison text is the line itself, as bytes, or with keyField its keyField-th
// field split at keyDelimiter (ComparisonText says how; a line with text whose key field is
// missing or empty has no key and is a group of its own, written before the groups in
// their order, or where it stands with keepOrder); with ignoreSpacing, white space
// (Unicode's White_Space, among the line's valid UTF-8 sequences, or the bytes of an 8-bit
// charset that decode to it) at both ends is dropped and each inner run of it counts as one
// space, and a line of white space alone counts as empty. Two lines are the same line when
// their comparison texts are equal byte for byte; with ignoreCase, when the collation
// (secondary strength) cannot tell them apart. Of each group of same lines the first
// occurrence is written, as it stood (with keepLast, the last). Groups are ordered by
// their comparison texts' collation, then by the bytes of the occurrence written; with
// keepOrder, by where that occurrence stands.
struct LineRules {
    bool keepOrder = false;
    bool ignoreCase = false;
    bool ignoreSpacing = false;
    bool count = false;   // each line written as its count in decimal, a tab, then the line
    bool header = false;  // the first line takes no part and is written first, as it stood
    bool keepLast = false;
    uint32_t keyField = 0;  // 0: the whole line
    char keyDelimiter = '\t';

    bool operator==(const LineRules&) const = default;
};

// What ends each written line: the input's own (its text's first line end before any NUL:
// CR LF, LF or a lone CR; in a text without one, the system's, SystemLineEnd()), or the one
// named.
enum class LineEnd { AsInput, CrLf, Lf };

// The line end of the system's own text files: CR LF on Windows, LF elsewhere.
const char* SystemLineEnd();

// What a pass did.
struct PassResult {
    uint64_t lines = 0;     // lines read, repeats included
    uint64_t distinct = 0;  // distinct lines, the empty line included when present
    uint64_t written = 0;   // lines written to the output
    bool external = false;  // true when sorted runs went through the disk
    uint32_t runs = 0;      // sorted runs written from the input's chunks (0 in memory)
    // Where the text ended at a NUL before the file's end (U+0000 in wide text): that
    // byte's offset in the file, and the bytes after it that were not read.
    std::optional<uint64_t> nulAt;
    uint64_t bytesAfterNul = 0;
    std::string outputPath;  // the output written, as named (PassOptions::outputPath or its own)
};

struct PassOptions {
    // The memory the pass may hold, in bytes (at least kMinimumBudget is used); 0 for
    // DefaultMemoryBudget(). A file whose pass fits is sorted in memory; a larger one in
    // sorted runs on disk, in the output's folder (or temporaryFolder), with the same output.
    uint64_t memoryBudget = 0;
    // The encoding of an input without a byte-order mark, by name; "" for the bytes as they
    // are, in the locale's character set. A wide one ("UTF-16LE", "UTF-32BE") is read as
    // that text in UTF-8 would be and the output written in it, without a mark; any other
    // (IsKnownEncoding: "UTF-8", "KOI8-R", "CP866") is the character set lines are collated
    // in, their bytes written as they are. A file with a mark is read by its mark.
    std::string encoding;
    LineRules rules;
    LineEnd lineEnd = LineEnd::AsInput;  // what ends each written line
    // Where the output goes; "" for OutputFileOnDisk(OutputFileNameFor(inputPath)). It may
    // name the input itself, which is then replaced only by the complete output.
    std::string outputPath;
    // The folder for the sorted runs of a pass on disk (a fast or a large disk); "" for the
    // output's folder. One that cannot take them (missing, not a folder, not writable)
    // fails the pass before its input is read, as a run there would: "Cannot create file
    // <folder>/.nembrel run: <reason>".
    std::string temporaryFolder;
    // Lists held against the input, each read as the input is (by its mark, else in
    // encoding). A group whose comparison text (by the rules) occurs in any of exceptLists
    // is not written; while alsoInLists names any, only the groups whose comparison text
    // occurs in every one of them are. The lists' own lines are never written nor counted.
    // A list that cannot be read fails the pass as its input would.
    std::vector<std::string> exceptLists;
    std::vector<std::string> alsoInLists;
    Tuning tuning;
};

}  // namespace dedup
