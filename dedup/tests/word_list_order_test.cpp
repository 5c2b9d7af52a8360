// Real text against the definition of the order: the whole pass on samples of Debian's word
// lists (installed by scripts/setup.sh) in the locales they are written for, in both
// modes, in memory and in sorted runs on disk, compared with the lines sorted here by ICU
// sort keys at secondary strength, then by bytes. The samples keep every word with a
// letter that sorts as two (ß, æ, œ, þ, ĳ, …), which is where cut ranks go wrong, and add
// repeats and case variants so that both modes have work.

#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dedup/dedup_pass.h"
#include "test_files.h"

namespace dedup {
namespace {

using testing::ReadFile;
using testing::ScopedLocale;
using testing::TempDir;
using testing::WriteFile;

struct WordListCase {
    const char* name;
    const char* path;  // the list as its package installs it
    const char* package;
    const char* locale;     // the pass's locale
    const char* icuLocale;  // the same collation, named for ICU
    const char* charset;    // of the list and the locale; the reference decodes with it
    const char* recode;     // when set, the list is converted to it first (and gets "…")
    // When set, every other line is converted to this legacy code page, and the reference
    // reads the lines that are not UTF-8 in it.
    const char* legacy = nullptr;
    bool utf16 = false;  // the file, and the output expected, in UTF-16 LE with its mark
};

void PrintTo(const WordListCase& c, std::ostream* os) {
    *os << c.name;
}

const WordListCase kLists[] = {
    {"German", "/usr/share/dict/ngerman", "wngerman", "de_DE.UTF-8", "de_DE", "UTF-8", nullptr},
    {"GermanUnderC", "/usr/share/dict/ngerman", "wngerman", "C.UTF-8", "", "UTF-8", nullptr},
    {"French", "/usr/share/dict/french", "wfrench", "fr_FR.UTF-8", "fr_FR", "UTF-8", nullptr},
    {"Danish", "/usr/share/dict/danish", "wdanish", "da_DK.UTF-8", "da_DK", "UTF-8", nullptr},
    {"DanishUnderEnglish", "/usr/share/dict/danish", "wdanish", "en_US.UTF-8", "en_US", "UTF-8",
     nullptr},
    {"NorwegianLatin1", "/usr/share/dict/bokmaal", "wnorwegian", "nb_NO.ISO-8859-1", "nb_NO",
     "ISO-8859-1", nullptr},
    {"SwedishLatin1", "/usr/share/dict/swedish", "wswedish", "sv_SE.ISO-8859-1", "sv_SE",
     "ISO-8859-1", nullptr},
    {"Spanish", "/usr/share/dict/spanish", "wspanish", "es_ES.UTF-8", "es_ES", "UTF-8", nullptr},
    {"Polish", "/usr/share/dict/polish", "wpolish", "pl_PL.UTF-8", "pl_PL", "UTF-8", nullptr},
    {"Ukrainian", "/usr/share/dict/ukrainian", "wukrainian", "uk_UA.UTF-8", "uk_UA", "UTF-8",
     nullptr},
    {"Russian", "/usr/share/hunspell/ru_RU.dic", "hunspell-ru", "ru_RU.UTF-8", "ru_RU", "UTF-8",
     nullptr},
    {"RussianCp1251", "/usr/share/hunspell/ru_RU.dic", "hunspell-ru", "ru_RU.CP1251", "ru_RU",
     "windows-1251", "windows-1251"},
    // A list saved partly by an older Windows program, read under a UTF-8 locale.
    {"RussianMixedCp1251", "/usr/share/hunspell/ru_RU.dic", "hunspell-ru", "ru_RU.UTF-8", "ru_RU",
     "UTF-8", nullptr, "windows-1251"},
    {"PolishMixedCp1250", "/usr/share/dict/polish", "wpolish", "pl_PL.UTF-8", "pl_PL", "UTF-8",
     nullptr, "windows-1250"},
    // Unicode text whatever the locale's own set.
    {"RussianUtf16UnderCp1251", "/usr/share/hunspell/ru_RU.dic", "hunspell-ru", "ru_RU.CP1251",
     "ru_RU", "UTF-8", nullptr, nullptr, true},
    {"TurkishRulesOnGerman", "/usr/share/dict/ngerman", "wngerman", "tr_TR.UTF-8", "tr_TR", "UTF-8",
     nullptr},
};

// Letters that sort as two or more, in UTF-8 and in Latin-1.
const char* const kExpanding[] = {"ß", "æ", "Æ", "œ",    "Œ",    "þ",    "Þ",    "ĳ",   "Ĳ",
                                  "…", "ŉ", "ǆ", "\xdf", "\xe6", "\xc6", "\xfe", "\xde"};

constexpr size_t kSampleLines = 12000;

std::vector<std::string> ReadWords(const WordListCase& c) {
    std::ifstream in(c.path, std::ios::binary);
    std::vector<std::string> words;
    for (std::string line; std::getline(in, line);) {
        // hunspell dictionaries: a count first, then word/flags.
        if (const size_t slash = line.find('/'); slash != std::string::npos) line.resize(slash);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) words.push_back(line);
    }
    return words;
}

std::string Convert(const std::string& text, const char* from, const char* to) {
    UErrorCode status = U_ZERO_ERROR;
    std::string out(text.size() * 4 + 16, '\0');
    const int32_t length = ucnv_convert(to, from, out.data(), static_cast<int32_t>(out.size()),
                                        text.data(), static_cast<int32_t>(text.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    out.resize(static_cast<size_t>(std::max(length, 0)));
    return out;
}

// Every word with an expanding letter and an even spread of the rest; a third repeated,
// a quarter beside a variant in capitals (ASCII letters only, so any charset keeps them).
std::vector<std::string> SampleLines(const WordListCase& c, std::vector<std::string> words) {
    if (c.recode != nullptr) {
        for (std::string& word : words) word = Convert(word, "UTF-8", c.recode);
    }
    std::vector<std::string> lines;
    const size_t stride = std::max<size_t>(1, words.size() / kSampleLines);
    const std::string ellipsis = c.recode != nullptr ? Convert("…", "UTF-8", c.recode) : "…";
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool expanding =
            std::any_of(std::begin(kExpanding), std::end(kExpanding),
                        [&](const char* e) { return word.find(e) != word.npos; });
        if (!expanding && i % stride != 0) continue;
        lines.push_back(word);
        if (lines.size() % 3 == 0) lines.push_back(word);
        if (lines.size() % 4 == 0) {
            std::string upper = word;
            for (char& ch : upper) {
                if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            }
            lines.push_back(upper);
        }
        if (c.recode != nullptr && i % (stride * 5) == 0) {
            lines.push_back(word + ellipsis);
            lines.push_back(word + "...");
        }
    }
    std::shuffle(lines.begin(), lines.end(), std::mt19937(5));
    if (c.legacy != nullptr) {
        for (size_t i = 0; i < lines.size(); i += 2)
            lines[i] = Convert(lines[i], "UTF-8", c.legacy);
    }
    return lines;
}

// ICU's own order, then bytes; the pass's output for the mode.
std::string ExpectedOutput(const WordListCase& c, std::vector<std::string> lines, bool drop) {
    UErrorCode status = U_ZERO_ERROR;
    icu::LocalUCollatorPointer collator(ucol_open(c.icuLocale, &status));
    icu::LocalUConverterPointer decoder(ucnv_open(c.charset, &status));
    icu::LocalUConverterPointer legacy(ucnv_open(c.legacy ? c.legacy : c.charset, &status));
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    ucol_setStrength(collator.getAlias(), UCOL_SECONDARY);
    std::vector<std::pair<std::string, std::string>> keyed;  // key, line
    std::vector<UChar> text;
    std::vector<uint8_t> key;
    for (const std::string& line : lines) {
        text.resize(line.size() * 2 + 2);
        status = U_ZERO_ERROR;
        int32_t utf8Length = 0;
        u_strFromUTF8(nullptr, 0, &utf8Length, line.data(), static_cast<int32_t>(line.size()),
                      &status);
        UConverter* reader =
            status == U_INVALID_CHAR_FOUND ? legacy.getAlias() : decoder.getAlias();
        status = U_ZERO_ERROR;
        const int32_t length =
            ucnv_toUChars(reader, text.data(), static_cast<int32_t>(text.size()), line.data(),
                          static_cast<int32_t>(line.size()), &status);
        key.resize(static_cast<size_t>(
            ucol_getSortKey(collator.getAlias(), text.data(), length, nullptr, 0)));
        ucol_getSortKey(collator.getAlias(), text.data(), length, key.data(),
                        static_cast<int32_t>(key.size()));
        keyed.emplace_back(std::string(key.begin(), key.end()), line);
    }
    std::sort(keyed.begin(), keyed.end());
    std::string output;
    for (size_t i = 0; i < keyed.size(); ++i) {
        const std::string& line = keyed[i].second;
        const bool before = i > 0 && keyed[i - 1].second == line;
        const bool after = i + 1 < keyed.size() && keyed[i + 1].second == line;
        if (before || (drop && after)) continue;
        output += line + "\n";  // as the list's lines end
    }
    return output;
}

// The first line where two outputs part, for a readable failure.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
    std::istringstream a(actual), e(expected);
    std::string x, y, before;
    for (size_t n = 0;; ++n) {
        const bool moreA = static_cast<bool>(std::getline(a, x));
        const bool moreE = static_cast<bool>(std::getline(e, y));
        if (!moreA && !moreE) return "none";
        if (x != y || moreA != moreE)
            return "line " + std::to_string(n) + ": after '" + before + "' written '" + x +
                   "', expected '" + y + "'";
        before = x;
    }
}

class WordListOrderTest : public ::testing::TestWithParam<WordListCase> {};

TEST_P(WordListOrderTest, PassWritesIcusOrder) {
    const WordListCase& c = GetParam();
    const std::vector<std::string> words = ReadWords(c);
    ASSERT_GT(words.size(), 1000u)
        << c.path << " missing: install " << c.package << " (scripts/setup.sh)";
    const std::vector<std::string> lines = SampleLines(c, words);
    std::string input;
    for (const std::string& line : lines) input += line + "\n";

    const std::string kMark = "\xFF\xFE";
    if (c.utf16) input = kMark + Convert(input, "UTF-8", "UTF-16LE");

    ScopedLocale locale(c.locale);
    TempDir dir;
    WriteFile(dir / "list.txt", input);
    for (const bool drop : {false, true}) {
        std::string expected = ExpectedOutput(c, lines, drop);
        if (c.utf16) expected = kMark + Convert(expected, "UTF-8", "UTF-16LE");
        for (const bool onDisk : {false, true}) {
            const PassOptions options =
                onDisk ? testing::ExternalOptions(64 << 20, 64 << 10, 4) : PassOptions{};
            testing::NullProgress progress;
            RunDedupPass(dir / "list.txt", drop ? DedupMode::DropWithOriginal : DedupMode::KeepOne,
                         progress, options);
            const std::string written = ReadFile(dir / "list_out.txt");
            ASSERT_TRUE(written == expected)
                << c.name << (drop ? ", drop with original" : ", keep one")
                << (onDisk ? ", runs on disk" : ", in memory") << ": "
                << FirstDifference(written, expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, WordListOrderTest, ::testing::ValuesIn(kLists),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace dedup
