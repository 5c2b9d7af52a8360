#pragma once
// Merges sorted runs into one sequence in line order, identical lines from several runs
// as one record with their counts added. A tournament of losers picks the next line with
// one comparison per level, half what a heap needs.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/collation/line_order.h"
#include "dedup/rules/run_file.h"

namespace dedup {

class RunMerger {
public:
    // Reads the runs of file through buffers of bufferBytes each, once: what has been read
    // is handed back to the file system as the merge goes on (RunReader's releaseBehind).
    // Read failures throw as RunReader does.
    // Runs of groups (withGroups) keep, of identical lines, the earliest occurrence that
    // stands for a group (the latest, with lastOccurrence).
    RunMerger(ScratchFile& file, const std::vector<RunExtent>& runs, size_t bufferBytes,
              LineOrder& order, bool withGroups = false, bool lastOccurrence = false);

    // Moves to the next distinct line; false when every run is used up.
    bool Next();
    std::string_view Line() const { return line_; }
    uint64_t Count() const { return count_; }
    bool Ascii() const { return ascii_; }
    // Of runs of groups: where the occurrence kept stands, and it as it stood.
    uint64_t Position() const { return position_; }
    std::string_view First() const { return hasFirst_ ? std::string_view(first_) : line_; }
    // Bytes of the runs' records taken so far, as they lie in the file: the merge's share of
    // the bar is measured in the same bytes.
    uint64_t Consumed() const { return consumed_; }

private:
    bool Less(size_t a, size_t b);
    size_t Play(size_t node);
    void Advance(size_t run);

    LineOrder& order_;
    const bool lastOccurrence_;
    std::vector<std::unique_ptr<RunReader>> readers_;
    std::vector<bool> done_;
    std::vector<uint64_t> prefixes_;  // LineOrder::AsciiPrefix of each run's line
    std::vector<size_t> losers_;      // [0] the winner, [1..] the loser at each inner node
    void TakeFirst(const RunReader& reader);

    std::string line_;
    std::string first_;
    bool hasFirst_ = false;
    uint64_t position_ = 0;
    uint64_t count_ = 0;
    bool ascii_ = false;
    uint64_t consumed_ = 0;
};

}  // namespace dedup
