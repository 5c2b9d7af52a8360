#pragma once
// Sorting a file larger than the memory budget: the file is read in chunks that fit the
// budget (cut only between lines; a line longer than a chunk makes its chunk as long as
// it needs), each chunk's distinct lines are counted and sorted as in memory and written
// as a sorted run with their counts, and the runs are merged, in several rounds when
// there are more than the budget lets one merge read at once, adding up the counts of
// identical lines. The runs lie in scratch files in the output's folder.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dedup/collation/line_collator.h"
#include "dedup/encoding/text_input.h"
#include "dedup/pass_meter.h"
#include "dedup/rules/comparison_text.h"
#include "dedup/rules/line_group.h"
#include "dedup/tuning.h"

namespace dedup {

// Receives every distinct comparison text in line order with its group.
using GroupSink = std::function<void(const LineGroup& group)>;

// What the runs keep beyond lines and counts.
struct ExternalRules {
    // Groups keep the position of the occurrence that stands for them (and it, when lines
    // have comparison texts of their own); without, a group's position is 0 and its first
    // occurrence its text.
    bool withGroups = false;
    // The lines' own comparison texts, and whether the last occurrence stands for a group
    // (needs withGroups); null: the lines as they stand, the first occurrence.
    const ComparisonText* reading = nullptr;
    // Given each line without a key (a group of its own), as its chunk is read: in the
    // order they stand, before any group goes to the sink.
    std::function<void(const LineGroup&)> onKeyless;
    // Runs in the order of bytes (needs withGroups): the sink then gets the groups in that
    // order, for an order of its own.
    bool byteOrder = false;
    // Given the text's first line, which then takes no part; called before any group, and
    // not at all for an empty text.
    std::function<void(std::string_view)> onHeader;
};

struct ExternalSortResult {
    uint64_t lines = 0;  // lines read, repeats included
    uint32_t runs = 0;   // sorted runs written from the input's chunks
};

// Sorts the lines of the text (from its current position) into sink, holding about budget
// bytes. Moves the meter over its phases "runs" (share runsShare) and "merge" (the rest
// of the bar). Throws EFCreateError/EInOutError naming "<folder>.nembrel run" when a run
// cannot be created, written or read back whole, EInOutError when the input cannot be read,
// EOutOfResources "Unable to insert a line" when memory runs out, what the sink throws,
// and EAbort when the meter sees a stop. Nothing it created outlives it.
ExternalSortResult SortExternally(TextInput& file, const std::string& folder,
                                  LineCollator& collator, uint64_t budget, const Tuning& tuning,
                                  PassMeter& meter, double runsShare, const ExternalRules& rules,
                                  const GroupSink& sink);

}  // namespace dedup
