#pragma once
// The groups of more than one line that a pass writing every occurrence keeps, numbered in
// the order they are written, and found again from any line of theirs: by the comparison
// text's bytes, or with ignoreCase by its sort key (lines the collation cannot tell apart
// have the same). Held in memory: a key and a number for each such group.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "dedup/collation/line_collator.h"
#include "dedup/rules/comparison_text.h"

namespace dedup {

class RepeatedGroups {
public:
    // reading is null when lines are compared as they stand.
    RepeatedGroups(LineCollator& collator, const ComparisonText* reading, bool ignoreCase);

    // Takes the next group written, by the occurrence that stands for it. Throws
    // EOutOfResources "Unable to insert a line" when memory runs out.
    void Add(std::string_view occurrence);

    // The number of the group line belongs to (from 0, in the order added), or nothing.
    std::optional<uint64_t> Find(std::string_view line);

    bool empty() const { return numbers_.empty(); }

private:
    // Sets key_ to line's key; false for a line without a key.
    bool Key(std::string_view line);

    LineCollator& collator_;
    const ComparisonText* const reading_;
    const bool ignoreCase_;
    std::unordered_map<std::string, uint64_t> numbers_;
    std::string key_;
    ComparisonText::Scratch scratch_;
};

}  // namespace dedup
