// The pass under every combination of its rules and modes, in memory and through sorted runs
// on disk, against the plain model of rules_model.h.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "dedup/collation/byte_order.h"
#include "dedup/collation/line_collator.h"
#include "dedup/dedup_pass.h"
#include "dedup/exceptions.h"
#include "dedup/memory/memory_budget.h"
#include "dedup/rules/position_order.h"
#include "reference_model.h"
#include "rules_model.h"
#include "test_files.h"

namespace dedup {
namespace {

using testing::ReadFile;
using testing::ScopedLocale;
using testing::TempDir;
using testing::WriteFile;

struct RulesCase {
    const char* name;
    std::string input;
};

std::vector<RulesCase> Cases() {
    return {
        {"CyrillicCase", "Ёлка\nёлка\r\nЕлка\nелка\nЁЛКА\rёлка\n"},
        {"SharpS", "Straße\nSTRASSE\nstrasse\nstraße\n"},
        {"ComposedAndDecomposed", "cafe\u0301\ncaf\u00E9\nCAF\u00C9\ncafe\n"},
        {"InnerNoBreakSpace", "a\u00A0b\na b\nA B\na  b\na\tb\n"},
        {"LeadingSpaceCaseVariant", " b x\nB x\nb x\n a\nA\n"},
        {"BlankLines", "   \n\t\nx\n\u3000\n\nx \n"},
        {"MixedLineEnds", "b\r\na\rb\na\r\nc"},
        {"BadUtf8", "caf\xE9\nCAF\xC9\ncaf\xE9 \n\xFF\xFEz\nz\n"},
        {"SoftHyphenAndFullWidth", "ab\n\uFF21\uFF22\na\u00ADb\n\uFB01\nfi\n\u00AD\n"},
        {"HeaderRow", "name;city\nb;x\na;y\nb;x\nname;city\n"},
    };
}

// Every combination of the five rules.
std::vector<LineRules> AllRules() {
    std::vector<LineRules> all;
    for (int bits = 0; bits < 32; ++bits) {
        all.push_back(
            {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0});
    }
    return all;
}

std::string Describe(DedupMode mode, const LineRules& r) {
    std::string text = mode == DedupMode::KeepOne            ? "keep-one"
                       : mode == DedupMode::DropWithOriginal ? "drop-with-original"
                       : mode == DedupMode::OnlyRepeated     ? "only-repeated"
                                                             : "all-repeated";
    if (r.keepOrder) text += " keep-order";
    if (r.ignoreCase) text += " ignore-case";
    if (r.ignoreSpacing) text += " ignore-spacing";
    if (r.count) text += " count";
    if (r.header) text += " header";
    if (r.keepLast) text += " keep-last";
    if (r.keyField != 0) {
        text += " key " + std::to_string(r.keyField) + " delimiter '" +
                (r.keyDelimiter == '\t' ? std::string("\\t") : std::string(1, r.keyDelimiter)) +
                "'";
    }
    return text;
}

// Up to maxLines lines of up to maxPieces pieces each, each line ended by one of ends.
std::string RandomText(std::mt19937& random, const std::vector<std::string>& pieces,
                       const std::vector<std::string>& ends, int maxLines, size_t maxPieces) {
    const auto pick = [&random](size_t size) {
        return std::uniform_int_distribution<size_t>(0, size - 1)(random);
    };
    std::string text;
    const int lines = std::uniform_int_distribution<int>(0, maxLines)(random);
    for (int i = 0; i < lines; ++i) {
        const size_t length = pick(maxPieces + 1);
        for (size_t k = 0; k < length; ++k) text += pieces[pick(pieces.size())];
        text += ends[pick(ends.size())];
    }
    return text;
}

// Where a random round's pass runs: in memory as the defaults choose, in memory with every
// step that can taking the machine's cores however small the input, or in runs on disk.
enum class Where { kInMemory, kOnAllCores, kOnDisk };

PassOptions OptionsFor(Where where) {
    switch (where) {
        case Where::kInMemory:
            return {};
        case Where::kOnAllCores:
            return testing::AllCoresOptions();
        case Where::kOnDisk:
            return testing::ExternalOptions(0, 16, 3);
    }
    return {};
}

const char* Named(Where where) {
    return where == Where::kOnAllCores ? " on all cores"
           : where == Where::kOnDisk   ? " on disk"
                                       : "";
}

class PassRulesTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PassRulesTest, EveryRuleAndModeInMemoryAndOnDiskMatchesTheModel) {
    ScopedLocale pinned(GetParam());
    TempDir dir;
    testing::NullProgress progress;
    const std::string input = dir / "list.txt", output = dir / "list_out.txt";
    for (const RulesCase& c : Cases()) {
        WriteFile(input, c.input);
        for (const DedupMode mode : {DedupMode::KeepOne, DedupMode::DropWithOriginal,
                                     DedupMode::OnlyRepeated, DedupMode::AllRepeated}) {
            for (const LineRules& rules : AllRules()) {
                const std::string expected = reference::ExpectedRuledOutput(c.input, mode, rules);
                for (const bool onDisk : {false, true}) {
                    PassOptions options =
                        onDisk ? testing::ExternalOptions(0, 24, 2) : PassOptions{};
                    options.rules = rules;
                    RunDedupPass(input, mode, progress, options);
                    EXPECT_EQ(ReadFile(output), expected)
                        << c.name << ": " << Describe(mode, rules) << (onDisk ? " on disk" : "");
                }
            }
        }
    }
}

// Random lists of few distinct pieces, so that case variants, spacing variants and repeats
// meet often, on disk in chunks of a few lines.
TEST_P(PassRulesTest, RandomListsMatchTheModel) {
    ScopedLocale pinned(GetParam());
    TempDir dir;
    testing::NullProgress progress;
    const std::string input = dir / "list.txt", output = dir / "list_out.txt";
    const std::vector<std::string> pieces{"a", "A",  "b", "B", "ё", "Ё",  "е", " ", "  ", "	",
                                          " ", "　", "-", "é", "é", "ss", "ß", "Ã", "1"};
    const std::vector<std::string> ends{"\n", "\r\n", "\r"};
    std::mt19937 random(11);
    for (int round = 0; round < 150; ++round) {
        std::string text;
        const int lines = std::uniform_int_distribution<int>(0, 40)(random);
        for (int i = 0; i < lines; ++i) {
            const int length = std::uniform_int_distribution<int>(0, 4)(random);
            for (int k = 0; k < length; ++k)
                text += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
            text += ends[std::uniform_int_distribution<size_t>(0, ends.size() - 1)(random)];
        }
        WriteFile(input, text);
        const LineRules rules = AllRules()[std::uniform_int_distribution<size_t>(0, 31)(random)];
        const DedupMode mode =
            static_cast<DedupMode>(std::uniform_int_distribution<int>(0, 2)(random));
        const std::string expected = reference::ExpectedRuledOutput(text, mode, rules);
        // On all cores, groups are told from their neighbours in shares on threads.
        for (const Where where : {Where::kInMemory, Where::kOnAllCores, Where::kOnDisk}) {
            PassOptions options = OptionsFor(where);
            options.rules = rules;
            RunDedupPass(input, mode, progress, options);
            ASSERT_EQ(ReadFile(output), expected)
                << "round " << round << ": " << Describe(mode, rules) << Named(where);
        }
    }
}

// Random lists held against random inputs, of the same few pieces so that they meet: each
// round one or two lists to leave out, to keep to, or both, under random rules and mode.
TEST_P(PassRulesTest, ListsHeldAgainstTheInputMatchTheModel) {
    ScopedLocale pinned(GetParam());
    TempDir dir;
    testing::NullProgress progress;
    const std::string input = dir / "list.txt", output = dir / "list_out.txt";
    const std::vector<std::string> pieces{"a", "A",  "b",  "ё", "Ё",  "е",
                                          " ", "  ", "\t", "é", "ss", "ß"};
    const std::vector<std::string> ends{"\n", "\r\n", "\r"};
    std::mt19937 random(23);
    const auto randomText = [&](int maxLines) {
        return RandomText(random, pieces, ends, maxLines, 3);
    };
    for (int round = 0; round < 150; ++round) {
        const std::string text = randomText(40);
        WriteFile(input, text);
        reference::HeldListTexts lists;
        std::vector<std::string> exceptPaths, alsoInPaths;
        const int kinds = std::uniform_int_distribution<int>(1, 3)(random);
        for (int k = 0; k < std::uniform_int_distribution<int>(1, 2)(random); ++k) {
            if (kinds & 1) {
                lists.except.push_back(randomText(20));
                exceptPaths.push_back(dir / ("except" + std::to_string(k) + ".txt"));
                WriteFile(exceptPaths.back(), lists.except.back());
            }
            if (kinds & 2) {
                // Half of the input's lines and some of its own, so that some lines pass.
                std::string list = randomText(10);
                for (const std::string& line : reference::SplitLines(text)) {
                    if (random() % 2 == 0) list += line + "\n";
                }
                lists.alsoIn.push_back(list);
                alsoInPaths.push_back(dir / ("also" + std::to_string(k) + ".txt"));
                WriteFile(alsoInPaths.back(), list);
            }
        }
        const LineRules rules = AllRules()[std::uniform_int_distribution<size_t>(0, 31)(random)];
        const DedupMode mode =
            static_cast<DedupMode>(std::uniform_int_distribution<int>(0, 3)(random));
        const std::string expected = reference::ExpectedRuledOutput(text, mode, rules, lists);
        // On all cores, lists that are sets are asked about every line on threads.
        for (const Where where : {Where::kInMemory, Where::kOnAllCores, Where::kOnDisk}) {
            PassOptions options = OptionsFor(where);
            options.rules = rules;
            options.exceptLists = exceptPaths;
            options.alsoInLists = alsoInPaths;
            RunDedupPass(input, mode, progress, options);
            ASSERT_EQ(ReadFile(output), expected)
                << "round " << round << ": " << Describe(mode, rules) << ", except "
                << exceptPaths.size() << ", also in " << alsoInPaths.size() << Named(where);
        }
    }
}

// Random lines of fields, some quoted, compared by a random key field and delimiter, the
// last occurrence kept or not, under random rules and mode, sometimes with lists held
// against them.
TEST_P(PassRulesTest, KeysAndLastOccurrencesMatchTheModel) {
    ScopedLocale pinned(GetParam());
    TempDir dir;
    testing::NullProgress progress;
    const std::string input = dir / "list.txt", output = dir / "list_out.txt";
    const std::vector<std::string> pieces{"a", "A", "ё",  "Ё",  " ",   "b",
                                          ",", ";", "\t", "\"", "\"\""};
    const std::vector<std::string> ends{"\n", "\r\n"};
    std::mt19937 random(31);
    const auto pick = [&random](size_t size) {
        return std::uniform_int_distribution<size_t>(0, size - 1)(random);
    };
    const auto randomText = [&](int maxLines) {
        return RandomText(random, pieces, ends, maxLines, 6);
    };
    for (int round = 0; round < 300; ++round) {
        const std::string text = randomText(30);
        WriteFile(input, text);
        LineRules rules = AllRules()[pick(32)];
        rules.keepLast = pick(2) == 1;
        rules.keyField = static_cast<uint32_t>(pick(4));
        rules.keyDelimiter = "\t,;"[pick(3)];
        const DedupMode mode = static_cast<DedupMode>(pick(4));
        reference::HeldListTexts lists;
        PassOptions listed;
        if (pick(3) == 0) {
            lists.except.push_back(randomText(8));
            listed.exceptLists.push_back(dir / "except.txt");
            WriteFile(listed.exceptLists.back(), lists.except.back());
        }
        if (pick(4) == 0) {
            lists.alsoIn.push_back(randomText(8) + text);
            listed.alsoInLists.push_back(dir / "also.txt");
            WriteFile(listed.alsoInLists.back(), lists.alsoIn.back());
        }
        const std::string expected = reference::ExpectedRuledOutput(text, mode, rules, lists);
        // Every other round in memory on all cores: the lines' comparison texts then fold
        // in shares on two threads.
        const bool allCores = round % 2 == 1;
        for (const bool onDisk : {false, true}) {
            PassOptions options = onDisk     ? testing::ExternalOptions(0, 16, 3)
                                  : allCores ? testing::AllCoresOptions()
                                             : PassOptions{};
            options.rules = rules;
            options.exceptLists = listed.exceptLists;
            options.alsoInLists = listed.alsoInLists;
            RunDedupPass(input, mode, progress, options);
            ASSERT_EQ(ReadFile(output), expected)
                << "round " << round << ": " << Describe(mode, rules)
                << (onDisk     ? " on disk"
                    : allCores ? " on all cores"
                               : "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, PassRulesTest, ::testing::Values("C.UTF-8", "ru_RU.UTF-8"),
                         [](const auto& info) {
                             return std::string(info.param).substr(0, 2) == "C." ? "C" : "ru_RU";
                         });

class PassRulesFilesTest : public ::testing::Test {
protected:
    std::string Run(const std::string& content, const PassOptions& options,
                    DedupMode mode = DedupMode::KeepOne) {
        WriteFile(dir / "list.txt", content);
        RunDedupPass(dir / "list.txt", mode, progress, options);
        return ReadFile(options.outputPath.empty() ? dir / "list_out.txt" : options.outputPath);
    }

    ScopedLocale locale{"ru_RU.UTF-8"};
    TempDir dir;
    testing::NullProgress progress;
};

// More distinct lines than the order of first occurrences holds in its share of the
// budget: they go through runs sorted by position, and come back in the file's order.
TEST_F(PassRulesFilesTest, KeepOrderOnDiskBeyondItsMemoryGivesTheFilesOrder) {
    std::vector<int> numbers(20000);
    std::iota(numbers.begin(), numbers.end(), 0);
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
    std::string input, expected;
    for (int n : numbers) {
        // Lines that share their first 40 bytes: the runs' order of bytes looks past them.
        const std::string line = "a line that shares its first forty bytes " + std::to_string(n);
        input += line + "\n";
        expected += line + "\n";
    }
    input += input;  // every line twice: the second occurrences take no part
    for (const bool ignoreCase : {false, true}) {
        PassOptions options = testing::ExternalOptions(kMinimumBudget, 4096, 4);
        options.rules.keepOrder = true;
        options.rules.ignoreCase = ignoreCase;
        EXPECT_EQ(Run(input, options), expected) << "ignore-case " << ignoreCase;
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"list.txt", "list_out.txt"}));
    }
}

// Every occurrence of more repeated lines than the order of groups holds in its share of
// the budget, one of them longer than the walk's first buffer: they go through runs sorted
// by group, each group's lines in the file's order; with keepOrder, straight in it.
TEST_F(PassRulesFilesTest, AllRepeatedBeyondItsMemoryAndPastLongLines) {
    std::vector<int> numbers(6000);
    std::iota(numbers.begin(), numbers.end(), 0);
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(5));
    std::string input;
    for (int n : numbers) input += "Line " + std::to_string(n) + (n % 3 == 0 ? "\n" : "\r\n");
    input += std::string(3 << 20, 'x') + "\n";
    input += input;                                                           // every line twice
    for (int n : numbers) input += "line " + std::to_string(n % 100) + "\n";  // case variants
    for (const bool keepOrder : {false, true}) {
        for (const bool ignoreCase : {false, true}) {
            PassOptions options = testing::ExternalOptions(kMinimumBudget, 64 << 10, 4);
            options.rules.keepOrder = keepOrder;
            options.rules.ignoreCase = ignoreCase;
            const std::string expected =
                reference::ExpectedRuledOutput(input, DedupMode::AllRepeated, options.rules);
            EXPECT_EQ(Run(input, options, DedupMode::AllRepeated), expected)
                << "keep-order " << keepOrder << ", ignore-case " << ignoreCase;
            EXPECT_EQ(dir.Names(), (std::vector<std::string>{"list.txt", "list_out.txt"}));
        }
    }
}

// Rows by a key whose first occurrences are copied in the groups' order before they are
// written, and rows so long beside their number that they are written from where they
// stand: both in the key's order, each the first of its group, on one thread and on all.
TEST_F(PassRulesFilesTest, RowsByAKeyShortAndLong) {
    std::string shortRows, longRows;
    for (int n = 0; n < 3000; ++n) {
        const std::string key = "key " + std::to_string(n * 7919 % 1000);
        shortRows += std::to_string(n) + "," + key + ",Ёж " + std::to_string(n % 7) + "\n";
        if (n < 12)
            longRows +=
                std::to_string(n) + "," + key.substr(0, 5) + "," + std::string(40000, 'x') + "\n";
    }
    for (const std::string& input : {shortRows, longRows}) {
        for (const bool allCores : {false, true}) {
            for (const DedupMode mode : {DedupMode::KeepOne, DedupMode::DropWithOriginal}) {
                PassOptions options = allCores ? testing::AllCoresOptions() : PassOptions{};
                options.rules.keyField = 2;
                options.rules.keyDelimiter = ',';
                options.rules.ignoreCase = allCores;
                const std::string expected =
                    reference::ExpectedRuledOutput(input, mode, options.rules);
                EXPECT_EQ(Run(input, options, mode), expected)
                    << input.size() << " bytes, all cores " << allCores << ", mode "
                    << static_cast<int>(mode);
            }
        }
    }
}

TEST(PositionOrderTest, GroupsComeBackEarliestFirstThroughRuns) {
    TempDir dir;
    for (const uint64_t memory : {uint64_t{1} << 20, uint64_t{256}}) {
        PositionOrder order(dir.path() + "/", memory, 4096);
        std::vector<uint64_t> positions(10000);
        std::iota(positions.begin(), positions.end(), 0);
        std::shuffle(positions.begin(), positions.end(), std::mt19937(3));
        for (uint64_t p : positions) order.Add("at " + std::to_string(p), p + 1, p * 10);
        uint64_t next = 0, steps = 0;
        order.Emit(
            [&](std::string_view first, uint64_t count) {
                EXPECT_EQ(first, "at " + std::to_string(next));
                EXPECT_EQ(count, next + 1);
                ++next;
            },
            [&steps] { ++steps; });
        EXPECT_EQ(next, positions.size());
        EXPECT_GT(steps, 0u);
    }
}

// The line end, the output named by the caller (the input itself), and a count in the
// input's own encoding.
TEST_F(PassRulesFilesTest, LineEndOutputPlaceAndEncodingOfCounts) {
    PassOptions options;
    options.lineEnd = LineEnd::Lf;
    options.rules.count = true;
    EXPECT_EQ(Run("b\na\nb\n", options), "1\ta\n2\tb\n");

    options.outputPath = dir / "list.txt";
    EXPECT_EQ(Run("b\r\na\r\nb\r\n", options), "1\ta\n2\tb\n");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"list.txt", "list_out.txt"}));

    PassOptions wide;
    wide.rules.count = true;
    const std::string utf16(std::string("\xFF\xFE", 2) + std::string("b\0\n\0b\0\n\0", 8));
    EXPECT_EQ(Run(utf16, wide), std::string("\xFF\xFE", 2) + std::string("2\0\t\0b\0\n\0", 8));
    wide.lineEnd = LineEnd::CrLf;
    EXPECT_EQ(Run(utf16, wide), std::string("\xFF\xFE", 2) + std::string("2\0\t\0b\0\r\0\n\0", 10));
}

// White space is what the charset reads as white space: a no-break space of KOI8-R is
// one, the bytes of a CP1251 no-break space in UTF-8 text are no UTF-8 at all.
TEST_F(PassRulesFilesTest, WhiteSpaceAsTheCharsetReadsIt) {
    if (!IsKnownEncoding("KOI8-R")) GTEST_SKIP() << "lines are UTF-8 or the ANSI code page here";
    PassOptions koi8;
    koi8.encoding = "KOI8-R";
    koi8.rules.ignoreSpacing = true;
    EXPECT_EQ(Run("a\x9A"
                  "b\na b\n",
                  koi8),
              "a\x9A"
              "b\n");

    PassOptions utf8;
    utf8.rules.ignoreSpacing = true;
    EXPECT_EQ(Run("a\xA0"
                  "b\na b\n",
                  utf8)
                  .size(),
              std::string("a b\na\xA0"
                          "b\n")
                  .size());
    EXPECT_EQ(Run("a\xC2\xA0"
                  "b\na b\n",
                  utf8),
              "a\xC2\xA0"
              "b\n");
}

// In a multi-byte character set white space is read character by character: the
// ideographic space (and GB18030's four-byte no-break space) is white space, and bytes
// that only look like a space from the middle of a character never are.
TEST_F(PassRulesFilesTest, WhiteSpaceOfMultiByteCharacterSets) {
    struct Set {
        const char* name;
        std::string space;  // U+3000, or another white space of the set
    };
    const Set sets[] = {
        {"SHIFT_JIS", "\x81\x40"}, {"CP932", "\x81\x40"},           {"EUC-JP", "\xA1\xA1"},
        {"GB18030", "\xA1\xA1"},   {"GB18030", "\x81\x30\x84\x32"}, {"CP936", "\xA1\xA1"},
        {"BIG5", "\xA1\x40"},
    };
    for (const Set& set : sets) {
        if (!IsKnownEncoding(set.name))
            GTEST_SKIP() << "lines are UTF-8 or the ANSI code page here";
        PassOptions options;
        options.encoding = set.name;
        options.rules.ignoreSpacing = true;
        const std::string& space = set.space;
        EXPECT_EQ(Run("a" + space + "b\na b\n", options), "a" + space + "b\n") << set.name;
        EXPECT_EQ(Run(space + "a" + space + space + "\na\n", options),
                  space + "a" + space + space + "\n")
            << set.name;
    }
    // Shift JIS 81 81 is one character and 40 is "@": no space stands between them.
    PassOptions sjis;
    sjis.encoding = "SHIFT_JIS";
    sjis.rules.ignoreSpacing = true;
    sjis.lineEnd = LineEnd::Lf;
    EXPECT_EQ(Run("\x81\x81\x40x\n\x81\x81 x\n", sjis), "\x81\x81 x\n\x81\x81\x40x\n");
}

#ifndef _WIN32
// A device or a FIFO named as the output is refused, never replaced by a file.
TEST_F(PassRulesFilesTest, AnOutputThatIsNoFileIsRefused) {
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/null")}) {
        PassOptions options;
        options.outputPath = path;
        WriteFile(dir / "list.txt", "b\na\n");
        try {
            RunDedupPass(dir / "list.txt", DedupMode::KeepOne, progress, options);
            ADD_FAILURE() << path << " taken";
        } catch (const EFCreateError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot create file " + path + ": It is not a regular file");
        }
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_FALSE(S_ISREG(info.st_mode)) << path;
    }
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"fifo", "list.txt"}));
}
#endif

// A header alone, a header over nothing but repeats of itself, an empty first line.
// UTF-8 text of ASCII and Russian letters in another encoding: UTF-16LE with its mark, or
// KOI8-R.
std::string Encoded(const std::string& utf8, const std::string& encoding) {
    const std::u32string koi8Letters =
        U"юабцдефгхийклмнопярстужвьызшэщчъЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧЪ";
    std::string out = encoding == "UTF-16LE" ? "\xFF\xFE" : "";
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        char32_t c = b;
        if (b >= 0xC0) {
            c = (b & 0x1F) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
            i += 2;
        } else {
            ++i;
        }
        if (encoding == "UTF-16LE") {
            out.push_back(static_cast<char>(c & 0xFF));
            out.push_back(static_cast<char>(c >> 8));
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c == U'ё' || c == U'Ё') {
            out.push_back(c == U'ё' ? '\xA3' : '\xB3');
        } else {
            out.push_back(static_cast<char>(0xC0 + koi8Letters.find(c)));
        }
    }
    return out;
}

// The lists, the key, the last occurrence and every occurrence of the repeated lines, in
// UTF-8, UTF-16 and a legacy charset, in memory and on disk: the same lines as in UTF-8.
TEST_F(PassRulesFilesTest, ListsKeysAndOccurrencesInEveryEncoding) {
    struct Case {
        const char* name;
        DedupMode mode;
        LineRules rules;
        bool except, alsoIn;
    };
    LineRules ignoreCase;
    ignoreCase.ignoreCase = true;
    LineRules key = ignoreCase;
    key.keyField = 2;
    key.keyDelimiter = ',';
    key.header = true;
    LineRules last = key;
    last.keepLast = true;
    last.keepOrder = true;
    LineRules inOrder = key;
    inOrder.keepOrder = true;
    const Case cases[] = {
        {"except", DedupMode::KeepOne, ignoreCase, true, false},
        {"also-in", DedupMode::KeepOne, ignoreCase, false, true},
        {"key", DedupMode::KeepOne, key, true, false},
        {"keep-last", DedupMode::KeepOne, last, false, false},
        {"all-repeated", DedupMode::AllRepeated, key, false, false},
        {"all-repeated in order", DedupMode::AllRepeated, inOrder, true, false},
    };
    const std::string input = "id,имя\n1,Ёлка\n2,мир\n3,\"ёлка\"\n4,дом\n5,МИР\n6\n7,ёлка\n2,мир\n";
    const std::string list = "ДОМ\nмир\n";
    WriteFile(dir / "stop.txt", list);
    for (const Case& c : cases) {
        reference::HeldListTexts lists;
        if (c.except) lists.except.push_back(list);
        if (c.alsoIn) lists.alsoIn.push_back(list);
        const std::string expected = reference::ExpectedRuledOutput(input, c.mode, c.rules, lists);
        for (const std::string encoding : {"UTF-8", "UTF-16LE", "KOI8-R"}) {
            if (!IsKnownEncoding(encoding)) continue;
            for (const bool onDisk : {false, true}) {
                PassOptions options = onDisk ? testing::ExternalOptions(0, 16, 3) : PassOptions{};
                options.rules = c.rules;
                if (encoding == "KOI8-R") options.encoding = encoding;
                const std::string listPath = dir / "stop.txt";
                WriteFile(listPath, encoding == "UTF-8" ? list : Encoded(list, encoding));
                if (c.except) options.exceptLists.push_back(listPath);
                if (c.alsoIn) options.alsoInLists.push_back(listPath);
                EXPECT_EQ(
                    Run(encoding == "UTF-8" ? input : Encoded(input, encoding), options, c.mode),
                    encoding == "UTF-8" ? expected : Encoded(expected, encoding))
                    << c.name << " in " << encoding << (onDisk ? " on disk" : "");
            }
        }
    }
}

TEST_F(PassRulesFilesTest, HeaderRows) {
    PassOptions options;
    options.rules.header = true;
    const struct {
        std::string input, expected;
    } cases[] = {
        {"id\n", "id\n"},
        {"id", "id" + std::string(SystemLineEnd())},  // no line end of its own
        {"id\nid\nid\n", "id\nid\n"},
        {"\nb\na\n", "\na\nb\n"},
        {"", ""},
    };
    for (const auto& c : cases) {
        for (const bool onDisk : {false, true}) {
            PassOptions o = onDisk ? testing::ExternalOptions(0, 24, 2) : PassOptions{};
            o.rules = options.rules;
            EXPECT_EQ(Run(c.input, o), c.expected) << c.input << (onDisk ? " on disk" : "");
        }
    }
}

}  // namespace
}  // namespace dedup
