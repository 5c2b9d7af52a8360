#include "dedup/rules/group_chain.h"

namespace dedup {

GroupChain::GroupChain(KeptLines& kept, LineCollator& collator, const LineRules& rules,
                       ListFilter* lists, Arrival arrival, bool stableViews,
                       const std::string& folder, uint64_t memoryBytes, size_t ioBuffer)
    : kept_(kept), lists_(lists), alsoIn_(lists != nullptr && lists->KeepsOnlyListed()) {
    if (arrival == Arrival::InLineOrder &&
        (rules.ignoreCase || rules.ignoreSpacing || rules.keyField != 0)) {
        grouper_ =
            std::make_unique<LineGrouper>(collator, rules.ignoreCase, rules.keepLast, stableViews,
                                          [this](const LineGroup& group) { Ordered(group); });
    }
    if (arrival != Arrival::ByPosition && rules.keepOrder)
        positions_ = std::make_unique<PositionOrder>(folder, memoryBytes, ioBuffer);
}

void GroupChain::Finish(const std::function<void()>& onStep) {
    if (grouper_) grouper_->Finish();
    if (positions_) {
        positions_->Emit([this](std::string_view first, uint64_t count) { kept_(first, count); },
                         onStep);
    }
    kept_.Finish();
}

}  // namespace dedup
