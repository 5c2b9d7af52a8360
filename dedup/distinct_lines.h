#pragma once
// Counts identical lines: one record for each distinct line of a text, with how many
// times it occurs. Lines are views into the text; nothing is copied.

#include <cstdint>
#include <string_view>
#include <vector>

namespace dedup {

struct DistinctLine {
    uint64_t offset;  // where the line starts in the text
    uint32_t length;
    uint32_t count;   // occurrences, at least 1
};

// Splits text by the rules of SplitLines and returns its distinct lines, in no
// particular order. Throws EOutOfResources "Unable to insert a line" when
// memory runs out or a line or a count outgrows its 32-bit field.
std::vector<DistinctLine> CountDistinctLines(std::string_view text);

}  // namespace dedup
