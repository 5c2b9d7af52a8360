/*
 * Checks that a file loads into a sorted list of lines: how it is split, the order under several
 * locales, the counts of repeats, and what happens on a bad index or a failed open. The tables of
 * cases go through LoadLines, which writes the content to a scratch file, loads it and copies the
 * lines out for comparison. CountsAndIndexes and FailedOpenKeepsContent hold a list of their own,
 * since they look at its counts or at its state after an exception.
 */
#include "dedup/sorted_line_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "dedup/exceptions.h"
#include "test_files.h"

namespace dedup {
namespace {

using testing::TempDir;
using testing::WriteFile;

std::vector<std::string> AllLines(const SortedLineList& list) {
    std::vector<std::string> lines;
    for (uint64_t i = 0; i < list.Count(); ++i)
        lines.push_back(list.Strings(static_cast<int64_t>(i)));
    return lines;
}

// The lines are copied out before the list and the directory go. The list, declared last, is
// destroyed first, while its file still exists.
std::vector<std::string> LoadLines(const std::string& content, const char* locale = "en_US.UTF-8") {
    TempDir dir;
    WriteFile(dir / "in.txt", content);
    SortedLineList list;
    list.LoadFromFile(dir / "in.txt", locale);
    return AllLines(list);
}

using Lines = std::vector<std::string>;

struct SplitCase {
    const char* name;
    // A std::string rather than a char pointer, so that a case can hold NUL bytes.
    std::string content;
    Lines lines;  // in sorted order
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplittingTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplittingTest, LoadsLines) {
    EXPECT_EQ(LoadLines(GetParam().content), GetParam().lines);
}

// The NUL cases pass their length, as a literal alone would stop at the NUL. In NulInside, 8 bytes
// are written but only "b" and "a" before the NUL are expected. The lambda names each instance
// after its case, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplittingTest,
    ::testing::Values(SplitCase{"CrLf", "b\r\na\r\nc\r\n", {"a", "b", "c"}},
                      SplitCase{"Lf", "b\na\nc\n", {"a", "b", "c"}},
                      SplitCase{"Cr", "b\ra\rc\r", {"a", "b", "c"}},
                      SplitCase{"LfCrGivesEmptyLine", "b\n\ra", {"", "a", "b"}},
                      SplitCase{"TwoBreaksGiveEmptyLine", "b\n\na\n", {"", "a", "b"}},
                      SplitCase{"NoFinalBreak", "b\na", {"a", "b"}},
                      SplitCase{"NulInside", std::string("b\na\0c\nd\n", 8), {"a", "b"}},
                      SplitCase{"NulFirst", std::string("\0a\nb\n", 5), {}},
                      SplitCase{"Empty", "", {}}, SplitCase{"OnlyBreak", "\r\n", {""}},
                      SplitCase{"OnlyCrs", "\r\r\r", {"", "", ""}},
                      SplitCase{"Mixed", "c\r\nb\ra\nd", {"a", "b", "c", "d"}}),
    [](const auto& info) { return info.param.name; });

// The locale is part of the case because it settles both the order and how the bytes are read as
// characters.
struct OrderCase {
    const char* name;
    const char* locale;
    std::string content;
    Lines lines;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class CollationOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(CollationOrderTest, SortsLines) {
    EXPECT_EQ(LoadLines(GetParam().content, GetParam().locale), GetParam().lines);
}

// Several cases are chosen so that plain byte order would fail. RootForPosix expects a, B, b where
// bytes give B, a, b; Cp1251 expects 0xE0 before 0xDF. AccentsCount ranks the differences: an
// extra letter outweighs an accent, and an accent outweighs case.
INSTANTIATE_TEST_SUITE_P(
    Cases, CollationOrderTest,
    ::testing::Values(
        OrderCase{"CaseRun",
                  "en_US.UTF-8",
                  "banana\napple\npear\nApple\npear\n",
                  {"Apple", "apple", "banana", "pear", "pear"}},
        OrderCase{"IdenticalLinesTogether", "en_US.UTF-8", "a\nA\na\n", {"A", "a", "a"}},
        OrderCase{"EmptyFirst", "en_US.UTF-8", "b\n\n!\n0\n", {"", "!", "0", "b"}},
        OrderCase{"CyrillicCase",
                  "ru_RU.UTF-8",
                  "яблоко\nЯблоко\nарбуз\nZebra\n",
                  {"арбуз", "Яблоко", "яблоко", "Zebra"}},
        OrderCase{"AccentsCount",
                  "en_US.UTF-8",
                  "resume\nrésumé\nResume\nresumes\n",
                  {"Resume", "resume", "résumé", "resumes"}},
        OrderCase{"Cp1251", "ru_RU.CP1251", "\xff\n\xdf\n\xe0\n", {"\xe0", "\xdf", "\xff"}},
        OrderCase{"Cp1251UnassignedByteIsReplacementCharacter",
                  "ru_RU.CP1251",
                  "xy\nx\x98y\nxz\n",
                  {"xy", "xz", "x\x98y"}},
        OrderCase{"InvalidUtf8",
                  "en_US.UTF-8",
                  "b\n\xff\xfe\na\n\xff\xfe\n",
                  {"a", "b", "\xff\xfe", "\xff\xfe"}},
        OrderCase{"RootForPosix", "C", "b\nB\na\n", {"a", "B", "b"}}),
    [](const auto& info) { return info.param.name; });

// Sorted, the list is apple, fig, pear, pear, so index 2 is the first pear: four lines, three
// distinct, two occurrences.
TEST(SortedLineList, CountsAndIndexes) {
    TempDir dir;
    WriteFile(dir / "in.txt", "pear\napple\npear\nfig\n");
    SortedLineList list;
    list.LoadFromFile(dir / "in.txt", "en_US.UTF-8");
    EXPECT_EQ(list.Count(), 4u);
    EXPECT_EQ(list[2], "pear");
    EXPECT_EQ(list.DistinctCount(), 3u);
    EXPECT_EQ(list.Occurrences(2), 2u);
    // The nearest indexes outside the valid 0 to 3, one on each side.
    for (int64_t bad : {int64_t{-1}, int64_t{4}}) {
        try {
            list.Strings(bad);
            FAIL() << "no exception for " << bad;
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(bad) + ")");
        }
    }
}

TEST(SortedLineList, FailedOpenKeepsContent) {
    TempDir dir;
    WriteFile(dir / "in.txt", "b\na\n");
    // A blocking open of a FIFO waits for a writer, and /dev/zero has no end, so a load that did
    // not refuse them by file type could hang.
    mkfifo((dir / "fifo").c_str(), 0644);
    mkdir((dir / "folder").c_str(), 0755);
    SortedLineList list;
    list.LoadFromFile(dir / "in.txt", "en_US.UTF-8");
    for (const auto& [path, reason] :
         {std::pair<std::string, std::string>{dir / "missing.txt", "No such file or directory"},
          {dir / "fifo", "It is not a regular file"},
          {dir / "folder", "Is a directory"},
          {"/dev/zero", "It is not a regular file"}}) {
        try {
            list.LoadFromFile(path, "en_US.UTF-8");
            FAIL() << "no exception for " << path;
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Cannot open file " + path + ": " + reason);
        }
        // Checked after each failed load, so that a path whose failure disturbs the earlier
        // content is caught at once.
        EXPECT_EQ(AllLines(list), (Lines{"a", "b"}));
    }
}

// Three lines share their first 100 bytes and differ only in the last, so a comparison that
// stopped at a prefix could misplace them. The two lines of 1,048,576 bytes come first because m
// sorts before x.
TEST(SortedLineList, LongLinesCompareWhole) {
    const std::string base(100, 'x');
    const std::string megabyte(1 << 20, 'm');
    const Lines lines =
        LoadLines(base + "b\n" + base + "a\n" + megabyte + "\n" + base + "a\n" + megabyte + "\n");
    EXPECT_EQ(lines, (Lines{megabyte, megabyte, base + "a", base + "a", base + "b"}));
}

}  // namespace
}  // namespace dedup
