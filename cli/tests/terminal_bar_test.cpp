#include "cli/terminal_bar.h"

#include <gtest/gtest.h>

#include <ostream>

namespace cli {
namespace {

struct BarCase {
    double done;
    uint64_t total;
    double elapsed;
    int width;
    const char* line;
};

void PrintTo(const BarCase& c, std::ostream* os) {
    *os << c.done << " of " << c.total << " after " << c.elapsed << " s, " << c.width << " wide";
}

class BarLineTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(BarLineTest, ShowsPercentBytesRateAndTimeLeft) {
    EXPECT_EQ(BarLine(GetParam().done, GetParam().total, GetParam().elapsed, GetParam().width),
              GetParam().line);
}

constexpr uint64_t kGiB = uint64_t{1} << 30;
INSTANTIATE_TEST_SUITE_P(
    Cases, BarLineTest,
    ::testing::Values(
        // At the start, no rate yet.
        BarCase{0, 2 * kGiB, 0, 80,
                "  0% [......................]        0 B / 2.0 GiB        -- B/s     --:-- left"},
        // A quarter in 10 s: 30 s left.
        BarCase{0.25, 2 * kGiB, 10, 80,
                " 25% [#####.................]  512.0 MiB / 2.0 GiB    51.2 MiB/s      0:30 left"},
        // Hours when they count; 99.9 % is not yet 100 %.
        BarCase{0.5, 100 * kGiB, 3725, 80,
                " 50% [##########..........]   50.0 GiB / 100.0 GiB    13.7 MiB/s   1:02:05 left"},
        BarCase{0.999, 1000, 9, 70,
                " 99% [############.]      999 B / 1000 B       111 B/s      0:00 left"},
        BarCase{1, 1000, 1, 70,
                "100% [#############]     1000 B / 1000 B      1000 B/s      0:00 left"},
        // An empty file is done at once.
        BarCase{1, 0, 0, 70,
                "100% [################]        0 B / 0 B        -- B/s     --:-- left"},
        // Too narrow for the bar: the figures alone, cut at the edge.
        BarCase{0.5, 1000, 2, 30, " 50%      500 B / 1000 B     "}));

}  // namespace
}  // namespace cli
