#pragma once
// Builds a collator's rank table (LineCollator::Ranks: the sort keys of every pair of characters,
// once per locale and process; a tenth of a second under wine) on a thread of its own, with a
// collator of its own, while the pass reads and counts its input: the sort then finds it
// built, or waits for the build to end. A build that fails leaves the table to the sort.

#include <memory>
#include <thread>

#include "dedup/collation/line_collator.h"

namespace dedup {

class RanksInAdvance {
public:
    // Starts the build unless wanted is false; no thread to be had, no build.
    RanksInAdvance(const LineCollator& collator, bool wanted);
    // Waits for the build to end.
    ~RanksInAdvance();
    RanksInAdvance(const RanksInAdvance&) = delete;
    RanksInAdvance& operator=(const RanksInAdvance&) = delete;

private:
    std::unique_ptr<LineCollator> collator_;
    std::thread thread_;
};

}  // namespace dedup
