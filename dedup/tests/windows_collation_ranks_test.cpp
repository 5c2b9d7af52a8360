// The rank table read from the system's collation: the sorter's order (lines by ranks
// merged with lines by sort keys) checked pair by pair against CompareStringEx in the
// locales the program's users sort in, on random lines and on Debian's word lists; and
// which characters the table leaves to the sort keys.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/collation/line_collator.h"
#include "dedup/dedup_pass.h"
#include "dedup/distinct_lines.h"
#include "dedup/line_sorter.h"
#include "test_files.h"

namespace dedup {
namespace {

// The flags the program sorts by: the word sort, letter case ignored.
constexpr DWORD kFlags = NORM_IGNORECASE;

std::wstring Wide(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    std::wstring wide(text.size(), L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), size);
    wide.resize(static_cast<size_t>(length));
    return wide;
}

// The system's order of two lines of UTF-8: <0, 0 or >0.
int SystemOrder(const std::wstring& locale, std::string_view a, std::string_view b) {
    const std::wstring first = Wide(a), second = Wide(b);
    const int order =
        CompareStringEx(locale.c_str(), kFlags, first.c_str(), static_cast<int>(first.size()),
                        second.c_str(), static_cast<int>(second.size()), nullptr, nullptr, 0);
    EXPECT_NE(order, 0) << "CompareStringEx failed: " << GetLastError();
    return order - CSTR_EQUAL;
}

// The distinct lines of text in the sorter's order, every share on a thread of its own.
std::vector<std::string> Sorted(const std::string& text, LineCollator& collator) {
    const DistinctLines sorted = SortDistinctLines(text, CountDistinctLines(text), collator, {}, 1);
    std::vector<std::string> lines;
    for (const DistinctLine& line : sorted) lines.emplace_back(line.In(text));
    return lines;
}

// The first two neighbours out of the system's order (then bytes), or "" when none.
std::string FirstMisordered(const std::wstring& locale, const std::vector<std::string>& lines) {
    for (size_t i = 1; i < lines.size(); ++i) {
        const int order = SystemOrder(locale, lines[i - 1], lines[i]);
        if (order < 0 || (order == 0 && std::string_view(lines[i - 1]) < lines[i])) continue;
        return "line " + std::to_string(i) + ": '" + lines[i - 1] + "' before '" + lines[i] + "'";
    }
    return "";
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The locales of the program's users, then three whose collation reads more than single
// characters: Canadian French accents, Hungarian "cs", traditional Spanish "ch".
// clang-format off
const char* const kLocales[] = {"ru-RU", "en-US", "de-DE", "sv-SE", "da-DK", "tr-TR", "pl-PL",
                                "uk-UA", "fr-CA", "hu-HU", "es-ES_tradnl"};
// clang-format on

// What random lines are made of: letters of the locales' alphabets, letters that sort as
// two (ß, æ, œ, "…" as three full stops), what the word sort holds apart (hyphens,
// apostrophes, dashes), what it ignores or reads with its neighbour (a soft hyphen, a
// combining accent, Danish "aa", Spanish "ch"), a superscript with a weight of its own,
// characters beyond the table, and letter case.
const char* const kPieces[] = {
    // clang-format off
    "a", "b", "c", "e", "h", "i", "l", "o", "s", "z", "A", "S", "I", "0", "7", " ", ".", ",", "_",
    "-", "'", "\u2013", "\u2010", "\u00AD",
    "é", "è", "ë", "ü", "ö", "ä", "å", "ø", "ñ", "ç",
    "ß", "æ", "Æ", "œ", "…", "þ", "ĳ",
    "ą", "ę", "ł", "ś", "ż", "ź", "ć", "ń", "ó", "ı", "İ", "ğ", "ş",
    "а", "б", "е", "ё", "и", "й", "я", "ж", "ї", "і", "є", "ґ", "Ё", "Я", "α", "Ω",
    "²", "aa", "ch", "cs", "e\u0301", "行",
    // clang-format on
};

std::string RandomLine(std::mt19937& random) {
    // A fifth of the lines run past two packed prefixes of ranks.
    const size_t pieces = random() % 5 == 0 ? 20 + random() % 40 : random() % 9;
    std::string line;
    for (size_t i = 0; i < pieces; ++i) line += kPieces[random() % std::size(kPieces)];
    return line;
}

class WindowsRanksOrderTest : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowsRanksOrderTest, RandomLinesTakeTheSystemsOrder) {
    const std::string name = GetParam();
    const std::wstring locale(name.begin(), name.end());
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string>()(name)));
    std::vector<std::string> lines;
    for (int i = 0; i < 4000; ++i) {
        lines.push_back(RandomLine(random));
        // Neighbours in the order: the same line with another case, accent or ending.
        if (i % 4 == 0) {
            std::string variant = lines.back();
            for (char& c : variant) c = c == 'a' ? 'A' : c == 'e' ? 'E' : c;
            lines.push_back(variant);
            lines.push_back(lines.back() + "ä");
        }
    }
    LineCollator collator(name);
    const CollationRanks* ranks = collator.Ranks();
    ASSERT_NE(ranks, nullptr);
    const size_t ranked = static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return ranks->Covers(line); }));
    // Both groups have work, and their merge.
    EXPECT_GT(ranked, lines.size() / 10);
    EXPECT_LT(ranked, lines.size() - lines.size() / 10);

    const std::vector<std::string> sorted = Sorted(Joined(lines), collator);
    std::vector<std::string> distinct = lines;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(sorted.size(), distinct.size());
    EXPECT_EQ(FirstMisordered(locale, sorted), "");
}

INSTANTIATE_TEST_SUITE_P(Locales, WindowsRanksOrderTest, ::testing::ValuesIn(kLocales),
                         [](const auto& info) {
                             std::string name = info.param;
                             name.erase(std::remove_if(name.begin(), name.end(),
                                                       [](char c) { return c == '-' || c == '_'; }),
                                        name.end());
                             return name;
                         });

struct CoverageCase {
    const char* locale;
    const char* line;
    bool covered;
};

void PrintTo(const CoverageCase& c, std::ostream* os) {
    *os << c.locale << " '" << c.line << "'";
}

class WindowsRanksCoverageTest : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(WindowsRanksCoverageTest, CoversWhatTheSystemWeighsOneByOne) {
    LineCollator collator(GetParam().locale);
    const CollationRanks* ranks = collator.Ranks();
    ASSERT_NE(ranks, nullptr);
    EXPECT_EQ(ranks->Covers(GetParam().line), GetParam().covered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsRanksCoverageTest,
    ::testing::Values(
        CoverageCase{"ru-RU", "абвгдеёжзийклмнопрстуфхцчшщъыьэюя", true},
        CoverageCase{"ru-RU", "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ", true},
        CoverageCase{"ru-RU", "Hello, world 42!", true},
        // The word sort holds these apart, they count after the rest of the line: ranked
        // as special characters, up to a length.
        CoverageCase{"ru-RU", "-", true}, CoverageCase{"ru-RU", "'", true},
        CoverageCase{"ru-RU", "кто-то", true}, CoverageCase{"en-US", "don't", true},
        CoverageCase{"en-US", "2026-12-18 \u2010\u2011\u2012\u2013\u2014\u2015", true},
        // Ignored, or weighed with the letter before.
        CoverageCase{"ru-RU", "a\u00ADb", false}, CoverageCase{"ru-RU", "e\u0301", false},
        // Beyond the table; not UTF-8.
        CoverageCase{"ru-RU", "行", false}, CoverageCase{"ru-RU", "\xe0\xf2", false},
        // Letters that sort as two.
        CoverageCase{"de-DE", "Straße", true}, CoverageCase{"en-US", "æon œuvre", true},
        // Read with their neighbour: Danish "aa" is "å", traditional Spanish "ch" a letter.
        CoverageCase{"da-DK", "b", true}, CoverageCase{"da-DK", "a", false},
        CoverageCase{"es-ES_tradnl", "c", true}, CoverageCase{"es-ES_tradnl", "h", false},
        // A character that changes its neighbours' weights goes, not its neighbours
        // (Japanese reads a lengthening mark after a vowel as the vowel again).
        CoverageCase{"ja-JP", "Straße, café", true},
        // Canadian French weighs accents from the line's end: none has ranks.
        CoverageCase{"fr-CA", "cote", true}, CoverageCase{"fr-CA", "côte", false}));

// Lines of a few letters and many of what the word sort holds apart (hyphens, apostrophes,
// dashes), so that most tie at the letters and differ only in where those stand: the order
// by ranks and special characters against the system's, in memory and through runs on disk.
const char* const kSpecialPieces[] = {
    // clang-format off
    "a", "b", "A", "é", "ß", "е", "Я", "1", " ",
    "-", "-", "'", "'", "\u2019", "\u2010", "\u2011", "\u2012", "\u2013", "\u2014", "\u2015",
    // clang-format on
};

class WindowsSpecialsOrderTest : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowsSpecialsOrderTest, LinesFullOfHyphensTakeTheSystemsOrder) {
    const std::string name = GetParam();
    const std::wstring locale(name.begin(), name.end());
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string>()(name)));
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) {
        std::string line;
        for (size_t k = 1 + random() % 10; k-- > 0;)
            line += kSpecialPieces[random() % std::size(kSpecialPieces)];
        lines.push_back(line);
    }
    LineCollator collator(name);
    const CollationRanks* ranks = collator.Ranks();
    ASSERT_NE(ranks, nullptr);
    const size_t ranked = static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return ranks->Covers(line); }));
    EXPECT_GT(ranked, lines.size() / 2);

    const std::vector<std::string> sorted = Sorted(Joined(lines), collator);
    EXPECT_EQ(FirstMisordered(locale, sorted), "");

    testing::ScopedLocale scoped(name.c_str());
    testing::TempDir dir;
    testing::WriteFile(dir / "list.txt", Joined(lines));
    testing::NullProgress progress;
    RunDedupPass(dir / "list.txt", DedupMode::KeepOne, progress,
                 testing::ExternalOptions(64 << 10, 4 << 10, 3));
    std::vector<std::string> written;
    std::istringstream output(testing::ReadFile(dir / "list_out.txt"));
    for (std::string line; std::getline(output, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        written.push_back(line);
    }
    std::vector<std::string> expected = sorted;
    expected.erase(std::remove(expected.begin(), expected.end(), ""), expected.end());
    EXPECT_EQ(written, expected);
}

INSTANTIATE_TEST_SUITE_P(Locales, WindowsSpecialsOrderTest,
                         ::testing::Values("ru-RU", "en-US", "de-DE", "fr-FR", "sv-SE", "tr-TR"),
                         [](const auto& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// Debian's word lists (scripts/setup.sh installs them; wine sees them on its Z: drive):
// every word with a letter that sorts as two, an even spread of the rest, a quarter also
// in capitals.
struct WordListCase {
    const char* name;
    const char* path;
    const char* locale;
};

void PrintTo(const WordListCase& c, std::ostream* os) {
    *os << c.name;
}

const WordListCase kLists[] = {
    {"German", "Z:/usr/share/dict/ngerman", "de-DE"},
    {"GermanUnderEnglish", "Z:/usr/share/dict/ngerman", "en-US"},
    {"French", "Z:/usr/share/dict/french", "fr-FR"},
    {"Danish", "Z:/usr/share/dict/danish", "da-DK"},
    {"Spanish", "Z:/usr/share/dict/spanish", "es-ES"},
    {"Polish", "Z:/usr/share/dict/polish", "pl-PL"},
    {"Ukrainian", "Z:/usr/share/dict/ukrainian", "uk-UA"},
    {"Russian", "Z:/usr/share/hunspell/ru_RU.dic", "ru-RU"},
    {"TurkishRulesOnGerman", "Z:/usr/share/dict/ngerman", "tr-TR"},
};

const char* const kExpanding[] = {"ß", "æ", "Æ", "œ", "Œ", "þ", "Þ", "ĳ", "Ĳ", "…", "ŉ", "ǆ"};

std::vector<std::string> SampleOf(const char* path) {
    constexpr size_t kSampleLines = 6000;
    std::ostringstream read;
    read << std::ifstream(path, std::ios::binary).rdbuf();
    const std::string text = read.str();
    std::vector<std::string_view> words;
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = std::min(text.find('\n', at), text.size());
        std::string_view line(text.data() + at, end - at);
        // hunspell dictionaries: word/flags.
        line = line.substr(0, std::min(line.find('/'), line.size()));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) words.push_back(line);
    }
    std::vector<std::string> lines;
    const size_t stride = std::max<size_t>(1, words.size() / kSampleLines);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        const bool expanding =
            std::any_of(std::begin(kExpanding), std::end(kExpanding),
                        [&](const char* e) { return word.find(e) != word.npos; });
        if (!expanding && i % stride != 0) continue;
        lines.emplace_back(word);
        if (lines.size() % 4 == 0) {
            std::string upper(word);
            for (char& c : upper) {
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            }
            lines.push_back(upper);
        }
    }
    return lines;
}

class WindowsWordListOrderTest : public ::testing::TestWithParam<WordListCase> {};

TEST_P(WindowsWordListOrderTest, WordsTakeTheSystemsOrder) {
    const WordListCase& c = GetParam();
    const std::vector<std::string> lines = SampleOf(c.path);
    if (lines.size() < 1000) GTEST_SKIP() << c.path << " missing (scripts/setup.sh installs it)";
    LineCollator collator(c.locale);
    const std::string locale(c.locale);
    const std::vector<std::string> sorted = Sorted(Joined(lines), collator);
    EXPECT_EQ(FirstMisordered(std::wstring(locale.begin(), locale.end()), sorted), "");
}

INSTANTIATE_TEST_SUITE_P(Lists, WindowsWordListOrderTest, ::testing::ValuesIn(kLists),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace dedup
