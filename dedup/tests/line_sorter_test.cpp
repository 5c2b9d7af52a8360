// The sort's tick: it adds up to the text, a stop at any of its calls leaves the sort,
// and ticking changes nothing in the order.

#include "dedup/line_sorter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "dedup/exceptions.h"
#include "test_files.h"

namespace dedup {
namespace {

using testing::MixedScriptLines;
using testing::ScopedLocale;

class LineSorterTickTest : public ::testing::Test {
protected:
    // The sorted lines; every share of the sort on a thread of its own.
    std::vector<std::string> Sorted(const WorkTick& tick) {
        const DistinctLines sorted =
            SortDistinctLines(text, CountDistinctLines(text), collator, tick, 1);
        std::vector<std::string> lines;
        for (const DistinctLine& line : sorted) lines.emplace_back(line.In(text));
        return lines;
    }

    ScopedLocale locale{"en_US.UTF-8"};
    LineCollator collator{"en_US.UTF-8"};
    const std::string text = MixedScriptLines(3000);
};

TEST_F(LineSorterTickTest, TicksAddUpToTheTextAndLeaveTheOrder) {
    std::atomic<uint64_t> units{0};
    std::atomic<size_t> calls{0};
    const std::vector<std::string> ticked = Sorted([&](uint64_t done) {
        ++calls;
        units += done;
    });
    EXPECT_EQ(ticked, Sorted({}));
    EXPECT_EQ(units, text.size());
    // Every step of the sort ticks, not only its end: grouping, splitting and sorting
    // both rank groups, sorting the keyed lines, the last tick.
    EXPECT_GE(calls, 8u);
}

TEST_F(LineSorterTickTest, StopAtAnyTickLeavesTheSort) {
    std::atomic<size_t> calls{0};
    Sorted([&](uint64_t) { ++calls; });
    for (size_t stopAt = 0; stopAt < calls; ++stopAt) {
        std::atomic<size_t> seen{0};
        EXPECT_THROW(Sorted([&](uint64_t) {
                         if (seen++ >= stopAt) throw EAbort();
                     }),
                     EAbort)
            << "stopped at call " << stopAt;
    }
}

}  // namespace
}  // namespace dedup
