#pragma once
// From groups of same comparison texts to the written lines, under the pass's rules:
// groups the collation cannot tell apart made one (ignoreCase) or put in the order of their
// occurrences' bytes (spacing folded, a key), then, with keepOrder, the groups put in the
// order of their first occurrences, then the kept lines; groups the lists held against
// the input hold back are met in line order and never written.

#include <functional>
#include <memory>
#include <string>

#include "dedup/collation/line_collator.h"
#include "dedup/pass_options.h"
#include "dedup/rules/kept_lines.h"
#include "dedup/rules/line_group.h"
#include "dedup/rules/line_grouper.h"
#include "dedup/rules/list_filter.h"
#include "dedup/rules/position_order.h"

namespace dedup {

class GroupChain {
public:
    // How groups come: in line order, by position, or in another order (by bytes) that
    // keepOrder puts right. Without ignoreCase only the first two may leave it.
    enum class Arrival { InLineOrder, ByPosition, Unordered };

    // With stableViews the groups' views stay valid to the end (lines in memory). The order
    // of first occurrences holds up to memoryBytes, then runs in folder.
    // lists, when not null, lets through the groups it passes (arrival then in line order);
    // the others count as distinct lines but are not written.
    GroupChain(KeptLines& kept, LineCollator& collator, const LineRules& rules, ListFilter* lists,
               Arrival arrival, bool stableViews, const std::string& folder, uint64_t memoryBytes,
               size_t ioBuffer);

    // neighbour: what is known of group beside the one before it (LineGrouper::Add).
    void operator()(const LineGroup& group, Neighbour neighbour = Neighbour::Unknown) {
        if (grouper_) {
            grouper_->Add(group, neighbour);
        } else {
            Ordered(group);
        }
    }

    // Takes a line without a key: a group of its own, never merged, which no list holds.
    // Lines without a key come before every group, in the order they stand; when groups
    // arrive by position, each where it stands among them.
    void Keyless(const LineGroup& line) {
        if (alsoIn_) {
            kept_({}, 1);
        } else if (positions_) {
            positions_->Add(line.first, 1, line.position);
        } else {
            kept_(line.first, 1);
        }
    }

    // True when groups the collation cannot tell apart are met one after another: what
    // is known of each beside the one before it then spares comparisons.
    bool TellsNeighbours() const { return grouper_ != nullptr; }

    // Hands on what is held; onStep is called every so many groups (it may throw to stop).
    void Finish(const std::function<void()>& onStep);

private:
    void Ordered(const LineGroup& group) {
        if (group.text.empty() || (lists_ != nullptr && !lists_->Passes(group.text, group.ascii))) {
            kept_({}, group.count);  // never written, whatever its first occurrence
        } else if (positions_) {
            positions_->Add(group.first, group.count, group.position);
        } else {
            kept_(group.first, group.count);
        }
    }

    KeptLines& kept_;
    ListFilter* const lists_;
    const bool alsoIn_;  // only the groups the lists hold are written
    std::unique_ptr<LineGrouper> grouper_;
    std::unique_ptr<PositionOrder> positions_;
};

}  // namespace dedup
