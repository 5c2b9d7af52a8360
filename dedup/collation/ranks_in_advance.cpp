#include "dedup/collation/ranks_in_advance.h"

namespace dedup {

RanksInAdvance::RanksInAdvance(const LineCollator& collator, bool wanted) {
    if (!wanted) return;
    try {
        collator_ = collator.Clone();
        thread_ = std::thread([collator = collator_.get()] {
            try {
                collator->Ranks();
            } catch (...) {  // the sort builds the table itself, and fails there if it must
            }
        });
    } catch (...) {  // no thread or no collator to be had: the sort builds the table
    }
}

RanksInAdvance::~RanksInAdvance() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace dedup
