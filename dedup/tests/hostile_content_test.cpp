// Whatever the bytes of the input (broken text, huge or countless lines, a file another
// program rewrites meanwhile), the pass writes what the model says, or at least nothing
// that was not a line of the input.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dedup/dedup_pass.h"
#include "dedup/exceptions.h"
#include "reference_model.h"
#include "test_files.h"

namespace dedup {
namespace {

using testing::ExternalOptions;
using testing::NullProgress;
using testing::PassFailure;
using testing::ReadFile;
using testing::ScopedLocale;
using testing::TempDir;
using testing::WriteFile;

// Two lines longer than the part a sort key holds, equal in it and differing only after
// it, are ordered by their ends ("…a" before "…B"), not by their bytes; in UTF-8 and in an
// 8-bit set.
TEST(LongLines, AreOrderedByTheirWholeText) {
    for (const auto& [locale, letter] :
         {std::pair<const char*, std::string>{"ru_RU.UTF-8", "я"}, {"ru_RU.CP1251", "\xff"}}) {
        ScopedLocale scoped(locale);
        TempDir dir;
        std::string common;
        common.reserve((size_t{1} << 26) + 8);
        while (common.size() < (size_t{1} << 26)) common += letter;
        WriteFile(dir / "list.txt", common + "B\n" + common + "a\n");
        EXPECT_EQ(PassFailure(dir / "list.txt"), "") << locale;
        const std::string written = ReadFile(dir / "list_out.txt");
        ASSERT_EQ(written.size(), 2 * (common.size() + 2)) << locale;
        EXPECT_EQ(written[common.size()], 'a') << locale;
        EXPECT_EQ(written[2 * common.size() + 2], 'B') << locale;
    }
}

struct HostileCase {
    const char* name;
    const char* locale;
    std::string content;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileContentTest : public ::testing::TestWithParam<HostileCase> {
protected:
    TempDir dir;
};

// Whatever the bytes, both modes write what the plain model says, and the input stays.
TEST_P(HostileContentTest, WritesWhatTheModelSays) {
    const HostileCase& hostile = GetParam();
    ScopedLocale locale(hostile.locale);
    WriteFile(dir / "in.txt", hostile.content);
    // In memory; in runs of a few bytes under the smallest budget, merged two at a time;
    // and under a budget of 1M, three at a time.
    const PassOptions budgets[] = {
        {}, ExternalOptions(64 << 10, 2, 2), ExternalOptions(1 << 20, 5, 3)};
    for (const PassOptions& options : budgets) {
        for (const bool drop : {false, true}) {
            NullProgress progress;
            RunDedupPass(dir / "in.txt", drop ? DedupMode::DropWithOriginal : DedupMode::KeepOne,
                         progress, options);
            EXPECT_EQ(ReadFile(dir / "in_out.txt"),
                      reference::ExpectedOutput(hostile.content, hostile.locale, drop))
                << (drop ? "DropWithOriginal" : "KeepOne") << ", budget " << options.memoryBudget;
        }
    }
    EXPECT_EQ(ReadFile(dir / "in.txt"), hostile.content);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, HostileContentTest,
    ::testing::Values(
        HostileCase{"NulBytes", "en_US.UTF-8", std::string("b\na\nb\0c\nd\n", 10)},
        HostileCase{"NulFirst", "en_US.UTF-8", std::string("\0a\n", 3)},
        HostileCase{"InvalidUtf8", "en_US.UTF-8",
                    "\xff\n\xc3\n\xc3\xa9\n\xed\xa0\x80\n\xf4\x90\x80\x80\n\xc3\n\xe9\n"},
        HostileCase{"Cp1251", "ru_RU.CP1251",
                    "\xcf\xf0\xe8\xe2\xe5\xf2\n\xef\xf0\xe8\xe2\xe5\xf2\n\xb8\n\xa8\n"},
        HostileCase{"Utf8InCp1251Locale", "ru_RU.CP1251", "\xd0\xaf\n\xd1\x8f\nz\n"},
        HostileCase{"OnlyCrs", "en_US.UTF-8", "\r\r\r\r"},
        HostileCase{"LfCrPairs", "en_US.UTF-8", "a\n\rb\n\ra\n\r"},
        HostileCase{"OneByte", "en_US.UTF-8", "x"}, HostileCase{"OneBreak", "en_US.UTF-8", "\n"},
        HostileCase{"ControlCharacters", "en_US.UTF-8",
                    "\x01"
                    "a\na\n\ta\n\x7f\n\x01\n"},
        HostileCase{"CaseAndAccents", "de_DE.UTF-8",
                    "Stra\xc3\x9f"
                    "e\nSTRASSE\nstra\xc3\x9f"
                    "e\nStrasse\n"},
        HostileCase{"NoFastPathLocale", "da_DK.UTF-8", "aa\nab\nAa\naa\nz\n\xc3\xa5\n"}),
    [](const auto& info) { return info.param.name; });

// Large enough for the two-thread paths of counting and sorting, with case variants,
// shared prefixes, Cyrillic, bad bytes and every kind of line break.
TEST(HostileContent, LargeInputMatchesModel) {
    ScopedLocale locale("ru_RU.UTF-8");
    TempDir dir;
    std::string content;
    const char* const breaks[] = {"\n", "\r\n", "\r", "\n\r"};
    const char* const stems[] = {"keyword ",   "KeyWord ", "ключ ", "КЛЮЧ ",
                                 "mail@host.", "\xff\xfe", "",      "ёлка "};
    uint32_t state = 12345;
    for (int i = 0; i < 120000; ++i) {
        state = state * 1103515245u + 12345u;
        content += stems[(state >> 8) % std::size(stems)];
        content += std::to_string((state >> 12) % 40000);
        content += breaks[(state >> 4) % std::size(breaks)];
    }
    WriteFile(dir / "in.txt", content);
    for (const bool drop : {false, true}) {
        NullProgress progress;
        RunDedupPass(dir / "in.txt", drop ? DedupMode::DropWithOriginal : DedupMode::KeepOne,
                     progress);
        EXPECT_TRUE(ReadFile(dir / "in_out.txt") ==
                    reference::ExpectedOutput(content, "ru_RU.UTF-8", drop))
            << (drop ? "DropWithOriginal" : "KeepOne");
    }
}

// Line feeds undercount lines that end in lone CRs: the counting table must grow.
TEST(HostileContent, LoneCrLinesOutnumberLineFeeds) {
    ScopedLocale locale("en_US.UTF-8");
    TempDir dir;
    std::string content;
    for (int i = 0; i < 30000; ++i) content += "item " + std::to_string(i % 20000) + "\r";
    content += "last\n";
    WriteFile(dir / "in.txt", content);
    NullProgress progress;
    const PassResult result = RunDedupPass(dir / "in.txt", DedupMode::DropWithOriginal, progress);
    EXPECT_EQ(result.lines, 30001u);
    EXPECT_EQ(result.distinct, 20001u);
    EXPECT_TRUE(ReadFile(dir / "in_out.txt") ==
                reference::ExpectedOutput(content, "en_US.UTF-8", true));
}

TEST(HostileContent, HugeSingleLine) {
    TempDir dir;
    const std::string line(100u << 20, 'q');
    WriteFile(dir / "in.txt", line + "\n");
    NullProgress progress;
    const PassResult result = RunDedupPass(dir / "in.txt", DedupMode::DropWithOriginal, progress);
    EXPECT_EQ(result.lines, 1u);
    EXPECT_TRUE(ReadFile(dir / "in_out.txt") == line + "\n");
}

TEST(HostileContent, TenMillionEmptyLines) {
    TempDir dir;
    WriteFile(dir / "in.txt", std::string(10000000, '\n'));
    NullProgress progress;
    const PassResult result = RunDedupPass(dir / "in.txt", DedupMode::KeepOne, progress);
    EXPECT_EQ(result.lines, 10000000u);
    EXPECT_EQ(result.distinct, 1u);
    EXPECT_EQ(ReadFile(dir / "in_out.txt"), "");
}

// Another program rewrites the input, longer and shorter, while passes read it: no
// crash, and every line written is one the file held (or the start of one, where a
// read met the file cut short).
TEST(HostileContent, InputChangingWhileRead) {
    TempDir dir;
    const std::string path = dir / "in.txt";
    std::vector<std::string> versions;
    std::set<std::string> known;
    for (int v = 0; v < 4; ++v) {
        std::string content;
        for (int i = 0; i < 20000 * (v + 1); ++i) {
            const std::string line = std::to_string(v) + " line " + std::to_string(i % 5000);
            known.insert(line);
            content += line + "\n";
        }
        versions.push_back(content);
    }
    WriteFile(path, versions[0]);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (size_t round = 0; !done; ++round) {
            WriteFile(path, versions[round % versions.size()]);
        }
    });
    for (int pass = 0; pass < 20; ++pass) {
        NullProgress progress;
        try {
            RunDedupPass(path, DedupMode::KeepOne, progress);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message();
        }
        const std::string written = ReadFile(dir / "in_out.txt");
        for (size_t start = 0, end; (end = written.find("\r\n", start)) != std::string::npos;
             start = end + 2) {
            const std::string line = written.substr(start, end - start);
            const auto candidate = known.lower_bound(line);
            EXPECT_TRUE(candidate != known.end() && candidate->compare(0, line.size(), line) == 0)
                << line;
        }
    }
    done = true;
    writer.join();
}

}  // namespace
}  // namespace dedup
