#include <gtest/gtest.h>

#include <fstream>

#include "dedup/collation/line_collator.h"
#include "dedup/dedup_pass.h"
#include "dedup/distinct_lines.h"
#include "dedup/line_sorter.h"
#include "test_files.h"

// Lines longer than what a sort key holds, and longer than the 2^31 - 1 code units ICU's
// calls on whole strings take: compared through their whole text, counted and written
// whole.

namespace dedup {
namespace {

using testing::NullProgress;
using testing::ScopedLocale;
using testing::TempDir;

int Sign(int value) {
    return (value > 0) - (value < 0);
}

std::string Repeated(const std::string& piece, size_t bytes) {
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes) text += piece;
    return text;
}

// count bytes of fill, then end, built in place: lines of gigabytes are not copied.
std::string FilledThen(size_t count, char fill, std::string_view end) {
    std::string line;
    line.reserve(count + end.size());
    line.assign(count, fill);
    line += end;
    return line;
}

struct LongPairCase {
    const char* name;
    const char* locale;
    std::string piece;  // repeated to beyond a sort key's reach, between head and tails
    std::string headA, tailA, headB, tailB;
    int order;  // of a before b
};

class LongLineOrderTest : public ::testing::TestWithParam<LongPairCase> {};

// The whole lines decide, whatever form the collation reads each in; the same in reverse.
TEST_P(LongLineOrderTest, WholeLinesDecide) {
    const LongPairCase& c = GetParam();
    LineCollator collator(c.locale);
    const std::string middle = Repeated(c.piece, kMaxCollatedBytes + 16);
    const std::string a = c.headA + middle + c.tailA;
    const std::string b = c.headB + middle + c.tailB;
    EXPECT_EQ(Sign(collator.Compare(a, b)), c.order);
    EXPECT_EQ(Sign(collator.Compare(b, a)), -c.order);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongLineOrderTest,
    ::testing::Values(
        // A long shared start, cut between two-byte characters.
        LongPairCase{"SharedStartOfAccents", "en_US.UTF-8", "é", "", "a", "", "b", -1},
        // Characters beyond the basic plane: two code units each, never split.
        LongPairCase{"SharedStartBeyondTheBasicPlane", "en_US.UTF-8", "\U0001F600", "", "b", "",
                     "a", 1},
        // Case or accents alone, at the start: the rest read to its end.
        LongPairCase{"CaseAloneIsNoDifference", "en_US.UTF-8", "x", "a", "", "A", "", 0},
        LongPairCase{"AccentAtTheStartDecides", "en_US.UTF-8", "x", "é", "", "e", "", 1},
        // Czech "ch" sorts after "h": the difference falls inside a contraction.
        LongPairCase{"ContractionAtTheDifference", "cs_CZ.UTF-8", "x", "", "ch", "", "hz", 1},
        // Bad UTF-8 beside good: CP1251's "я" after Cyrillic "а".
        LongPairCase{"LegacyCodePageBesideUtf8", "ru_RU.UTF-8", "x", "", "\xff", "", "а", 1},
        LongPairCase{"EightBitLocale", "ru_RU.CP1251", "x", "", "\xe0", "", "\xff", -1},
        // Shift JIS "あ" (through a converter) after a Latin letter.
        LongPairCase{"MultiByteLegacyCodePage", "ja_JP.UTF-8", "x", "", "\x82\xa0", "", "a", 1},
        // Lines that differ only in their last line ending's absence: a shorter line first.
        LongPairCase{"PrefixFirst", "en_US.UTF-8", "ab", "", "", "", "c", -1}),
    [](const auto& info) { return info.param.name; });

// Two lines that share their first 2^31 + 16 bytes: ordered by what comes after.
TEST(LongLine, OrderedBeyondTwoGibibytes) {
    LineCollator collator("en_US.UTF-8");
    const size_t shared = (size_t{1} << 31) + 16;
    const std::string a = FilledThen(shared, 'x', "b");
    const std::string b = FilledThen(shared, 'x', "a");
    EXPECT_GT(collator.Compare(a, b), 0);
    EXPECT_LT(collator.Compare(b, a), 0);
}

// Lines of more than 1 GiB in Shift JIS, read through a converter (which takes at most
// 2^31 - 1 bytes and gives at most 2^30 - 1 units a call): "あ" before "ぃ".
TEST(LongLine, ThroughAConverterBeyondOneGibibyte) {
    LineCollator collator("ja_JP.UTF-8");
    const size_t shared = (size_t{1} << 30) + 16;
    const std::string a = FilledThen(shared, 'x', "\x82\xa0");
    const std::string b = FilledThen(shared, 'x', "\x82\xa1");
    EXPECT_LT(collator.Compare(a, b), 0);
}

// A line of 2^31 + 16 bytes, twice, and a short one: counted as one line of two, whatever
// its length, and sorted after "a".
TEST(LongLine, CountedAndSortedBeyondTwoGibibytes) {
    const size_t length = (size_t{1} << 31) + 16;
    std::string text;
    text.reserve(2 * length + 4);
    text.append(length, 'b').append("\na\n").append(length, 'b').append("\n");
    LineCollator collator("C.UTF-8");
    const DistinctLines sorted = SortDistinctLines(text, CountDistinctLines(text), collator);
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0].In(text), "a");
    EXPECT_EQ(sorted[1].Length(), length);
    EXPECT_EQ(sorted[1].count, 2u);
    EXPECT_EQ(sorted[1].offset, 0u);
}

// The pass, in memory: a line of 2^31 + 16 bytes is put in its place ("é" then "b": after
// "éa", before "éc") and written whole.
TEST(LongLine, WrittenWholeBeyondTwoGibibytes) {
    ScopedLocale locale("en_US.UTF-8");
    TempDir dir;
    const std::string input = dir / "list.txt";
    const uint64_t letters = (uint64_t{1} << 31) + 16;
    {
        std::ofstream out(input, std::ios::binary);
        const std::string block(1 << 20, 'b');
        out << "éc\né";
        for (uint64_t left = letters; left > 0;) {
            const uint64_t n = std::min<uint64_t>(left, block.size());
            out.write(block.data(), static_cast<std::streamsize>(n));
            left -= n;
        }
        out << "\néa\n";
        ASSERT_TRUE(out.good());
    }
    NullProgress progress;
    PassOptions options;
    // Above what a text of short lines that size would need, so that it stays in memory.
    options.memoryBudget = uint64_t{12} << 30;
    const PassResult result = RunDedupPass(input, DedupMode::KeepOne, progress, options);
    EXPECT_FALSE(result.external);
    EXPECT_EQ(result.written, 3u);
    const uint64_t longLength = 2 + letters;
    std::ifstream out(dir / "list_out.txt", std::ios::binary | std::ios::ate);
    // Its lines end in LF, as the input's first one does.
    ASSERT_EQ(static_cast<uint64_t>(out.tellg()), 4 + longLength + 1 + 4);
    std::string head(7, '\0'), tail(6, '\0');
    out.seekg(0);
    out.read(head.data(), 7);
    out.seekg(static_cast<std::streamoff>(4 + longLength - 1));
    out.read(tail.data(), 6);
    EXPECT_EQ(head, "éa\néb");
    EXPECT_EQ(tail, "b\néc\n");
}

}  // namespace
}  // namespace dedup
