// Lists held against the input (--except, --also-in) beyond what the rules' model covers:
// a list that cannot be read, lists in another encoding than the input's, and a list
// larger than memory beside an input that fits.

#include <gtest/gtest.h>

#include <string>

#include "dedup/dedup_pass.h"
#include "dedup/memory/memory_budget.h"
#include "test_files.h"

namespace dedup {
namespace {

using testing::ManyLines;
using testing::PassFailure;
using testing::ReadFile;
using testing::ScopedLocale;
using testing::TempDir;
using testing::WriteFile;

std::string Utf16Le(std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

class HeldListsTest : public ::testing::Test {
protected:
    // The output of the pass over input with one list to leave out.
    std::string RunExcept(const std::string& input, const std::string& list,
                          PassOptions options = {}) {
        WriteFile(dir / "list.txt", input);
        WriteFile(dir / "stop.txt", list);
        options.exceptLists.push_back(dir / "stop.txt");
        RunDedupPass(dir / "list.txt", DedupMode::KeepOne, progress, options);
        return ReadFile(dir / "list_out.txt");
    }

    ScopedLocale locale{"ru_RU.UTF-8"};
    TempDir dir;
    testing::NullProgress progress;
};

TEST_F(HeldListsTest, AListThatCannotBeReadFailsThePassAndWritesNothing) {
    WriteFile(dir / "list.txt", "a\nb\n");
    for (const bool alsoIn : {false, true}) {
        PassOptions options;
        (alsoIn ? options.alsoInLists : options.exceptLists).push_back(dir / "missing.txt");
        EXPECT_EQ(PassFailure(dir / "list.txt", options),
                  "Cannot open file " + (dir / "missing.txt") + ": No such file or directory");
        EXPECT_FALSE(testing::Exists(dir / "list_out.txt"));
    }
}

// Each list is read by its own mark; the comparison is of the texts, whatever their bytes.
TEST_F(HeldListsTest, ListsInAnotherEncodingThanTheInput) {
    PassOptions ignoreCase;
    ignoreCase.rules.ignoreCase = true;
    const std::string utf8Bom = "\xEF\xBB\xBF", utf16Bom = "\xFF\xFE";
    EXPECT_EQ(
        RunExcept(utf8Bom + "Ёлка\nмир\nдом\n", utf16Bom + Utf16Le(u"ёлка\r\nДОМ\r\n"), ignoreCase),
        utf8Bom + "мир\n");
    EXPECT_EQ(RunExcept(utf16Bom + Utf16Le(u"Ёлка\nмир\nдом\n"), "ёлка\nДОМ\n", ignoreCase),
              utf16Bom + Utf16Le(u"мир\n"));
    if (IsKnownEncoding("KOI8-R")) {
        PassOptions koi8r = ignoreCase;
        koi8r.encoding = "KOI8-R";
        // "Ёлка", "мир", "дом" in KOI8-R; the list holds "ёлка" and "ДОМ".
        EXPECT_EQ(RunExcept("\xB3\xCC\xCB\xC1\n\xCD\xC9\xD2\n\xC4\xCF\xCD\n",
                            "\xA3\xCC\xCB\xC1\n\xE4\xEF\xED\n", koi8r),
                  "\xCD\xC9\xD2\n");
    }
}

// A list beyond half the budget is sorted in runs on disk and read beside the input's
// groups, which are sorted in memory.
TEST_F(HeldListsTest, AListLargerThanMemoryBesideAnInputThatFits) {
    PassOptions small;
    small.memoryBudget = kMinimumBudget;
    const std::string list = ManyLines(20000);
    ASSERT_GT(list.size(), 4 * kMinimumBudget);
    EXPECT_EQ(RunExcept("line number 5\nzzz\nline number 19999\nline number 20000\n", list, small),
              "line number 20000\nzzz\n");
    small.alsoInLists.push_back(dir / "stop.txt");
    EXPECT_EQ(RunExcept("line number 5\nzzz\nline number 20000\n", "", small), "");
}

// A list held in memory is sorted beside the input: the pass waits for it where a group
// first meets it, and at its end when no group did (an empty input).
TEST_F(HeldListsTest, AListSortedBesideTheInput) {
    const std::string list = ManyLines(100000);
    EXPECT_EQ(RunExcept("", list), "");
    EXPECT_EQ(RunExcept(list + "zzz\n" + list, list), "zzz\n");
    PassOptions alsoIn;
    alsoIn.alsoInLists.push_back(dir / "stop.txt");
    EXPECT_EQ(RunExcept("line number 7\nzzz\n", "", alsoIn), "");
}

// The lists are let go before the output takes its place: it may be named as one of them.
TEST_F(HeldListsTest, AnOutputNamedAsAListReplacesIt) {
    WriteFile(dir / "list.txt", "pear\nfig\napple\nfig\n");
    WriteFile(dir / "stop.txt", "fig\nplum\n");
    PassOptions options;
    options.exceptLists.push_back(dir / "stop.txt");
    options.outputPath = dir / "stop.txt";
    RunDedupPass(dir / "list.txt", DedupMode::KeepOne, progress, options);
    EXPECT_EQ(ReadFile(dir / "stop.txt"), "apple\npear\n");
}

}  // namespace
}  // namespace dedup
