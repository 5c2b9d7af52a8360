#pragma once
// The lines of a file in line order (see LineCollator): every line, repeats included,
// indexed from 0. Loading reads the file in one go and sorts once; identical lines are
// stored once with their number of occurrences.
//
// What it is for: the core's splitting and line order applied to a whole file with nothing
// else of the pass (no output, no memory budget, no rules, no encodings), as a list indexed
// like an array. No program uses it; its tests (sorted_line_list_test.cpp) use it to pin
// how lines are split, the collation's order and the comparison of long lines on whole
// files, apart from the pass.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/distinct_lines.h"
#include "dedup/files/file_buffer.h"

namespace dedup {

class SortedLineList {
public:
    // Replaces the content with the lines of the file at path, sorted in the collation
    // of the user's locale (UserCollationLocaleName). Throws EFOpenError "Cannot open
    // file <path>" (the content is then unchanged), EInOutError on a read error, and
    // EOutOfResources "Unable to insert a line" when memory runs out (the list is then
    // empty).
    void LoadFromFile(const std::string& path);

    // The same with the collation of the given POSIX locale name.
    void LoadFromFile(const std::string& path, std::string_view localeName);

    // The number of lines, repeats included.
    uint64_t Count() const { return count_; }

    // A copy of the line at index i. Throws EStringListError "List index out of bounds
    // (<i>)" unless 0 <= i < Count().
    std::string Strings(int64_t i) const;
    std::string operator[](int64_t i) const { return Strings(i); }

    // The distinct lines in order, each with its number of occurrences.
    size_t DistinctCount() const { return sorted_.size(); }
    std::string_view Distinct(size_t k) const { return sorted_[k].In(buffer_.Text()); }
    uint64_t Occurrences(size_t k) const { return sorted_[k].count; }

private:
    FileBuffer buffer_;
    DistinctLines sorted_;
    uint64_t count_ = 0;
    mutable std::vector<uint64_t> runEnds_;  // built on first use by Strings
};

}  // namespace dedup
