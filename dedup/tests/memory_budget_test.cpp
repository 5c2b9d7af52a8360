#include "dedup/memory/memory_budget.h"

#include <gtest/gtest.h>

namespace dedup {
namespace {

struct SizeCase {
    const char* text;
    bool valid;
    uint64_t bytes;
};

class ParseMemorySizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ParseMemorySizeTest, ReadsSizesAsSortDoes) {
    uint64_t bytes = 12345;
    EXPECT_EQ(ParseMemorySize(GetParam().text, bytes), GetParam().valid);
    EXPECT_EQ(bytes, GetParam().valid ? GetParam().bytes : 12345u);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ParseMemorySizeTest,
    ::testing::Values(SizeCase{"65536", true, 65536}, SizeCase{"64K", true, 64 << 10},
                      SizeCase{"64k", true, 64 << 10}, SizeCase{"256M", true, 256u << 20},
                      SizeCase{"1G", true, uint64_t{1} << 30},
                      SizeCase{"2T", true, uint64_t{2} << 40}, SizeCase{"3MB", true, 3u << 20},
                      SizeCase{"3MiB", true, 3u << 20}, SizeCase{"100b", true, 100},
                      SizeCase{"", false, 0}, SizeCase{"0", false, 0}, SizeCase{"M", false, 0},
                      SizeCase{"12X", false, 0}, SizeCase{"-5M", false, 0},
                      SizeCase{"1.5G", false, 0}, SizeCase{"99999999999999999999", false, 0},
                      SizeCase{"17179869184G", false, 0}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

struct BudgetCase {
    const char* name;
    MemoryFacts facts;
    uint64_t budget;
};

void PrintTo(const BudgetCase& c, std::ostream* os) {
    *os << c.name;
}

class BudgetFromTest : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(BudgetFromTest, HalfOfWhatIsLeft) {
    EXPECT_EQ(BudgetFrom(GetParam().facts), GetParam().budget);
}

constexpr uint64_t kGiB = uint64_t{1} << 30, kMiB = uint64_t{1} << 20;

MemoryFacts Facts(uint64_t available) {
    MemoryFacts facts;
    facts.available = available;
    return facts;
}

// 16 GiB available and one limit, of which used is taken.
MemoryFacts Limited(uint64_t MemoryFacts::*limit, uint64_t MemoryFacts::*taken, uint64_t value,
                    uint64_t used) {
    MemoryFacts facts = Facts(16 * kGiB);
    facts.*limit = value;
    facts.*taken = used;
    return facts;
}

MemoryFacts WithAddressSpace(uint64_t limit, uint64_t used) {
    return Limited(&MemoryFacts::addressSpaceLimit, &MemoryFacts::addressSpaceUsed, limit, used);
}

MemoryFacts WithData(uint64_t limit, uint64_t used) {
    return Limited(&MemoryFacts::dataLimit, &MemoryFacts::dataUsed, limit, used);
}

MemoryFacts WithGroup(uint64_t limit, uint64_t used) {
    return Limited(&MemoryFacts::groupLimit, &MemoryFacts::groupUsed, limit, used);
}

INSTANTIATE_TEST_SUITE_P(
    Facts, BudgetFromTest,
    ::testing::Values(
        BudgetCase{"HalfOfAvailable", Facts(8 * kGiB), 4 * kGiB},
        BudgetCase{"AvailableUnknown", Facts(0), kGiB},
        BudgetCase{"AddressSpaceLimit", WithAddressSpace(kGiB, 200 * kMiB), 412 * kMiB},
        BudgetCase{"AddressSpaceUsedUp", WithAddressSpace(kGiB, 2 * kGiB), kMinimumBudget},
        BudgetCase{"DataLimit", WithData(2 * kGiB, 0), kGiB},
        BudgetCase{"GroupLimit", WithGroup(3 * kGiB, kGiB), kGiB},
        BudgetCase{"LimitAboveAvailable", WithGroup(64 * kGiB, 0), 8 * kGiB}),
    [](const auto& info) { return info.param.name; });

TEST(DefaultMemoryBudget, IsAtLeastTheSmallest) {
    EXPECT_GE(DefaultMemoryBudget(), kMinimumBudget);
}

}  // namespace
}  // namespace dedup
