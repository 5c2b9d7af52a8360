#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dedup/collation/line_collator.h"
#include "dedup/distinct_lines.h"
#include "dedup/line_sorter.h"

namespace dedup {
namespace {

using Chars = std::vector<std::string>;  // one character (or short sequence) each

Chars Split(const std::string& utf8) {
    Chars chars;
    for (size_t i = 0; i < utf8.size();) {
        size_t next = i + 1;
        while (next < utf8.size() && (static_cast<unsigned char>(utf8[next]) & 0xc0) == 0x80)
            ++next;
        chars.push_back(utf8.substr(i, next - i));
        i = next;
    }
    return chars;
}

// Letters of the scripts the rank table covers, and what must keep its lines on ICU's key
// path: combining marks, decomposed letters, contractions, Thai and Lao vowels written
// first, Hangul, Han, characters beyond the table, bad and surrogate UTF-8, ignorables.
const Chars kLatin = Split("abcehlosz AEHLSZ019-.,'@_!~");
const Chars kLatinAccents = Split(
    "aáàâäåãæçéèêëíîïñóôöøõœúùûüýÿßðþąćęłńśźżčďěňřšťůžőűğışİĞŞŁŻŒÆÅÄÖÜÉ"
    "AEOSZaeos ");
const Chars kCyrillic = Split("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБГДЕЁЖЗИЙЯЭЮіїєґІЇЄҐўЎ -0");
const Chars kGreek = Split("αβγδεζηθικλμνξοπρσςτυφχψωάέήίόύώϊΐΑΒΓΔΆΈΩ a");
const Chars kContext = {"e\xcc\x81",
                        "\xcc\x81",
                        "\xcc\x88",
                        "\xd0\xb5\xcc\x88",
                        "aa",
                        "ch",
                        "\xc2\xad",
                        "\xe2\x80\x8b",
                        "\x01",
                        "\t",
                        "\xff",
                        "\xed\xa0\x80",
                        "\xe0\xb8\x81",
                        "\xe0\xb9\x80",
                        "\xe0\xba\x81",
                        "\xe0\xbb\x80",
                        "\xed\x95\x9c",
                        "\xe4\xb8\xad",
                        "\xf0\x9f\x98\x80",
                        "\xe2\x82\xac",
                        "\xe2\x80\x94",
                        "\xe2\x80\x99",
                        "\xef\xac\x81",
                        "\xe2\x84\xab",
                        "l\xc2\xb7",
                        "\xd9\x84\xd8\xa7",
                        "ss",
                        "ae"};

// Random lines from pool, with now and then a character of kContext, and many lines that
// differ from an earlier one only in case or accents, so that secondary ranks and the
// final byte order get their share of the comparisons.
std::vector<std::string> RandomLines(const Chars& pool, size_t count, std::mt19937& random) {
    std::vector<std::string> lines;
    for (size_t n = 0; n < count; ++n) {
        std::string line;
        if (!lines.empty() && random() % 3 == 0) {
            const Chars chars = Split(lines[random() % lines.size()]);
            for (const std::string& c : chars)
                line += random() % 4 == 0 ? pool[random() % pool.size()] : c;
        } else {
            for (size_t length = random() % 9; length > 0; --length) {
                line += random() % 25 == 0 ? kContext[random() % kContext.size()]
                                           : pool[random() % pool.size()];
            }
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> SortedByRanks(const std::vector<std::string>& lines,
                                       LineCollator& collator) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    DistinctLines sorted = SortDistinctLines(text, CountDistinctLines(text), collator);
    std::vector<std::string> result;
    for (const DistinctLine& line : sorted) result.emplace_back(line.In(text));
    return result;
}

std::vector<std::string> SortedByIcu(std::vector<std::string> lines, LineCollator& collator) {
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    std::sort(lines.begin(), lines.end(), [&](const std::string& a, const std::string& b) {
        return collator.CompareLines(a, b) < 0;
    });
    return lines;
}

class RankedSortTest : public ::testing::TestWithParam<const char*> {};

// Lines of each script, sorted with the rank table and without it, in exactly ICU's order.
TEST_P(RankedSortTest, AgreesWithIcu) {
    LineCollator collator(GetParam());
    std::mt19937 random(7);
    for (const Chars* pool : {&kLatin, &kLatinAccents, &kCyrillic, &kGreek}) {
        Chars mixed = *pool;
        mixed.insert(mixed.end(), kLatin.begin(), kLatin.end());
        const std::vector<std::string> lines = RandomLines(mixed, 1500, random);
        const std::vector<std::string> expected = SortedByIcu(lines, collator);
        const std::vector<std::string> actual = SortedByRanks(lines, collator);
        ASSERT_EQ(actual.size(), expected.size()) << GetParam();
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(actual[i], expected[i]) << GetParam() << " at " << i;
        }
    }
}

// Letters that sort as two or more, each written out as what it sorts as, put after 0 to
// 20 letters so that the sorter's prefixes end before, inside and after them: the line
// with the letter, the written-out line, one letter shorter, one letter longer.
TEST_P(RankedSortTest, ExpansionsCutAnywhereAgreeWithIcu) {
    LineCollator collator(GetParam());
    const std::pair<const char*, const char*> kExpansions[] = {
        {"ß", "ss"}, {"æ", "ae"}, {"Œ", "OE"}, {"…", "..."},
        {"ĳ", "ij"}, {"þ", "th"}, {"ǆ", "dž"}, {"½", "1/2"}};
    std::vector<std::string> lines;
    for (const auto& [letter, written] : kExpansions) {
        const std::string shorter(written, std::string(written).size() - 1);
        for (size_t offset = 0; offset <= 20; ++offset) {
            const std::string before = std::string("kobenhavnstrasse").substr(0, offset % 16) +
                                       std::string(offset / 16, 'e');
            for (const std::string& tail : {std::string(letter), std::string(written), shorter}) {
                for (const char* after : {"", "a", "z", "-", "ä"})
                    lines.push_back(before + tail + after);
            }
        }
    }
    EXPECT_EQ(SortedByRanks(lines, collator), SortedByIcu(lines, collator));
}

class RankCompareTest : public ::testing::TestWithParam<const char*> {};

// The ranks alone, on pairs of covered lines that often share their letters.
TEST_P(RankCompareTest, RanksCompareAsIcu) {
    LineCollator collator(GetParam());
    const CollationRanks* ranks = collator.Ranks();
    ASSERT_NE(ranks, nullptr);
    std::mt19937 random(11);
    Chars all = kLatinAccents;
    for (const Chars* pool : {&kCyrillic, &kGreek})
        all.insert(all.end(), pool->begin(), pool->end());
    const std::vector<std::string> lines = RandomLines(all, 20000, random);
    int compared = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string& a = lines[i];
        const std::string& b = lines[random() % 2 ? i + 1 : random() % lines.size()];
        if (!ranks->Covers(a) || !ranks->Covers(b)) continue;
        ++compared;
        const int icu = collator.Compare(a, b);
        ASSERT_EQ(ranks->Compare(a, b), (icu > 0) - (icu < 0))
            << GetParam() << ": '" << a << "' vs '" << b << "'";
    }
    EXPECT_GT(compared, 5000);
}

// The locales that rank characters, and two that rank none (see CoverageTest) whose lines
// must still come out in ICU's order.
const char* const kRankingLocales[] = {"C",           "ru_RU.UTF-8", "uk_UA.UTF-8", "en_US.UTF-8",
                                       "de_DE.UTF-8", "fr_FR.UTF-8", "pl_PL.UTF-8", "sv_SE.UTF-8",
                                       "da_DK.UTF-8", "tr_TR.UTF-8"};
const char* const kUnrankedLocales[] = {"fr_CA.UTF-8", "th_TH.UTF-8"};

INSTANTIATE_TEST_SUITE_P(Ranking, RankedSortTest, ::testing::ValuesIn(kRankingLocales));
INSTANTIATE_TEST_SUITE_P(Unranked, RankedSortTest, ::testing::ValuesIn(kUnrankedLocales));
INSTANTIATE_TEST_SUITE_P(Locales, RankCompareTest, ::testing::ValuesIn(kRankingLocales));

struct CoverCase {
    const char* locale;
    std::string covered;    // characters whose lines need no ICU
    std::string uncovered;  // characters that keep their lines on the key path
};

void PrintTo(const CoverCase& c, std::ostream* os) {
    *os << c.locale;
}

class CoverageTest : public ::testing::TestWithParam<CoverCase> {};

TEST_P(CoverageTest, CoversTheLettersItCan) {
    LineCollator collator(GetParam().locale);
    const CollationRanks* ranks = collator.Ranks();
    if (GetParam().covered.empty()) {
        EXPECT_EQ(ranks, nullptr);
        return;
    }
    ASSERT_NE(ranks, nullptr);
    for (const std::string& c : Split(GetParam().covered)) EXPECT_TRUE(ranks->Covers(c)) << c;
    for (const std::string& c : Split(GetParam().uncovered)) EXPECT_FALSE(ranks->Covers(c)) << c;
}

// Always without ranks: combining marks, Thai, Hangul, Han, 4-byte UTF-8, bad bytes.
const std::string kNeverCovered =
    "\xcc\x81\xe0\xb8\x81\xed\x95\x9c\xe4\xb8\xad\xf0\x9f\x98\x80\xff";

INSTANTIATE_TEST_SUITE_P(
    Locales, CoverageTest,
    ::testing::Values(CoverCase{"C", "azAZ09 -ёЁеéßæœĳ…½łαΩ€—’", kNeverCovered},
                      CoverCase{"ru_RU.UTF-8", "azяЯёЁй", kNeverCovered},
                      CoverCase{"de_DE.UTF-8", "aäöüßẞ", kNeverCovered},
                      CoverCase{"tr_TR.UTF-8", "ıİiIğş", kNeverCovered},
                      CoverCase{"pl_PL.UTF-8", "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ", kNeverCovered},
                      CoverCase{"sv_SE.UTF-8", "åäöþÞ", kNeverCovered},
                      // "aa" contracts in Danish: "a" keeps its lines on the key path, "å" too.
                      CoverCase{"da_DK.UTF-8", "bzæøé", "aAå" + kNeverCovered},
                      // Backwards accents compare from the end of the line: nothing is ranked.
                      CoverCase{"fr_CA.UTF-8", "", ""},
                      // Punctuation shifted to the last level: nothing is ranked.
                      CoverCase{"th_TH.UTF-8", "", ""},
                      // CP1251: Cyrillic bytes are covered, the unassigned byte (U+FFFD) is not.
                      CoverCase{"ru_RU.CP1251", "a\xe0\xff\xb8\xa8", "\x98"}),
    [](const auto& info) {
        std::string name = info.param.locale;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

// Enough lines for the sort to spread its work over the cores.
TEST(RankedSort, ManyLinesAgreeWithIcu) {
    LineCollator collator("ru_RU.UTF-8");
    std::mt19937 random(3);
    Chars pool = kCyrillic;
    pool.insert(pool.end(), kLatin.begin(), kLatin.end());
    const std::vector<std::string> lines = RandomLines(pool, 30000, random);
    EXPECT_EQ(SortedByRanks(lines, collator), SortedByIcu(lines, collator));
}

}  // namespace
}  // namespace dedup
