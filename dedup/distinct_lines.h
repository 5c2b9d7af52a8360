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

// Sixteen bytes, so that a list of millions of lines costs little beside its text: the
// offset and the length's high bits share a word.
struct DistinctLine {
    uint64_t offset : 48;  // where the line starts in the text
    uint64_t lengthHigh : 15;
    uint64_t ascii : 1;  // no byte of the line is 0x80 or above
    uint32_t lengthLow;
    uint32_t count;  // occurrences, at least 1

    uint64_t Length() const { return uint64_t{lengthHigh} << 32 | lengthLow; }
    void SetLength(uint64_t length) {
        lengthHigh = length >> 32;
        lengthLow = static_cast<uint32_t>(length);
    }
    // The line, in the text it was counted in.
    std::string_view In(std::string_view text) const { return {text.data() + offset, Length()}; }
};
static_assert(sizeof(DistinctLine) == 16, "records stay four to a cache line");

using DistinctLines = LargeVector<DistinctLine>;

// The largest text lines are counted in (a line of it always fits a DistinctLine).
inline constexpr uint64_t kMaxTextBytes = (uint64_t{1} << 40) - 1;

// True when no byte of line is 0x80 or above.
bool IsAscii(std::string_view line);

// Splits text by the rules of SplitLines and returns its distinct lines, in no
// particular order. Throws EOutOfResources "Unable to insert a line" when
// memory runs out, the text is larger than kMaxTextBytes or a count outgrows 32 bits.
DistinctLines CountDistinctLines(std::string_view text);

// The same, ticking with bytes of text counted (from several threads at once, when counting
// takes the machine's cores: from parallelBytes of text on; then also with 0 now and then,
// so that a stop is seen); a tick that throws stops the count. lineEstimate is
// EstimateLineCount(text) when the caller has it, else 0.
DistinctLines CountDistinctLines(std::string_view text, const WorkTick& tick,
                                 uint64_t parallelBytes, size_t lineEstimate = 0);

}  // namespace dedup
