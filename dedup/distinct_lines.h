#pragma once
// Counts identical lines: one record for each distinct line of a text, with how many
// times it occurs. Lines are views into the text; nothing is copied.

#include <cstdint>
#include <string_view>
#include <vector>

#include "dedup/memory/large_allocation.h"
#include "dedup/tuning.h"
#include "dedup/work_tick.h"

namespace dedup {

struct DistinctLine {
    uint64_t offset;  // where the line starts in the text
    uint32_t length : 31;
    uint32_t ascii : 1;  // no byte of the line is 0x80 or above
    uint32_t count;      // occurrences, at least 1
};

using DistinctLines = LargeVector<DistinctLine>;

// The longest line a DistinctLine holds.
inline constexpr uint64_t kMaxLineLength = (uint64_t{1} << 31) - 1;

// True when no byte of line is 0x80 or above.
bool IsAscii(std::string_view line);

// Splits text by the rules of SplitLines and returns its distinct lines, in no
// particular order. Throws EOutOfResources "Unable to insert a line" when
// memory runs out, a line is longer than kMaxLineLength or a count outgrows 32 bits.
DistinctLines CountDistinctLines(std::string_view text);

// The same, ticking with bytes of text counted (from both threads, when counting takes
// two: from parallelBytes of text on); a tick that throws stops the count. lineEstimate is
// EstimateLineCount(text) when the caller has it, else 0.
DistinctLines CountDistinctLines(std::string_view text, const WorkTick& tick,
                                 uint64_t parallelBytes, size_t lineEstimate = 0);

}  // namespace dedup
