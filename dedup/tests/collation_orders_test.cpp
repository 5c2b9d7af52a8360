// A second judge for the order of lines: expected outputs written by hand from each
// language's alphabetical rules, not computed by any collator of ours. The whole pass
// runs, so faults in locale parsing, decoding or the fast path show here too.

#include <gtest/gtest.h>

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

struct LanguageCase {
    const char* name;
    const char* locale;
    std::vector<std::string> input;     // UTF-8, in file order, repeats included
    std::vector<std::string> expected;  // the output's lines, one copy each
};

// Names the case in test output instead of dumping its lines.
void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.name;
}

// Russian text and ASCII from UTF-8 to CP1251, written out so that the CP1251 case does
// not depend on a converter of the library under test.
std::string ToCp1251(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = utf8[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        const unsigned code = (c & 0x1F) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
        if (code == 0x401) {
            out += '\xA8';  // Ё
        } else if (code == 0x451) {
            out += '\xB8';  // ё
        } else if (code >= 0x410 && code <= 0x44F) {
            out += static_cast<char>(0xC0 + (code - 0x410));  // А..я
        } else {
            ADD_FAILURE() << "no CP1251 byte for U+" << std::hex << code;
        }
    }
    return out;
}

// clang-format off
const LanguageCase kCases[] = {
    // Letter case is ignored; lines equal but for case stand in byte order, so that
    // identical lines meet and are written once.
    {"en_US_CaseIgnoredThenBytes",
     "en_US.UTF-8",
     {"apple", "Banana", "APPLE", "apple", "banana", "Apple"},
     {"APPLE", "Apple", "apple", "Banana", "banana"}},
    // Accents decide only between words whose letters are otherwise equal, the plain
    // letter first.
    {"en_US_AccentsBreakTiesOnly",
     "en_US.UTF-8",
     {"resumes", "résumé", "resume", "Résumé"},
     {"resume", "Résumé", "résumé", "resumes"}},
    {"en_US_LatinBeforeCyrillic", "en_US.UTF-8", {"арбуз", "zebra"}, {"zebra", "арбуз"}},
    // Ё is sorted as Е; only where the words are otherwise equal does Е come first.
    {"ru_RU_YoSortsAsYe",
     "ru_RU.UTF-8",
     {"ель", "ёлка", "ехать", "Ёж", "еж"},
     {"еж", "Ёж", "ёлка", "ель", "ехать"}},
    {"ru_RU_AlphabetAndCase",
     "ru_RU.UTF-8",
     {"яблоко", "Арбуз", "Яблоко", "щука", "шуба", "арбуз", "юла", "эхо"},
     {"Арбуз", "арбуз", "шуба", "щука", "эхо", "юла", "Яблоко", "яблоко"}},
    // Й is a letter of its own, after И.
    {"ru_RU_ShortIAfterI",
     "ru_RU.UTF-8",
     {"йод", "ирис", "кот", "иод"},
     {"иод", "ирис", "йод", "кот"}},
    // Russian lists put Cyrillic words before Latin ones.
    {"ru_RU_CyrillicBeforeLatin",
     "ru_RU.UTF-8",
     {"zebra", "арбуз", "apple"},
     {"арбуз", "apple", "zebra"}},
    // German dictionaries sort Ä, Ö, Ü with A, O, U (not as AE, OE, UE), the plain letter
    // first where the words are otherwise equal; ß as ss.
    {"de_DE_UmlautWithBaseLetter",
     "de_DE.UTF-8",
     {"Zucker", "Äpfel", "Arzt", "Apfel", "Affe", "Ähre"},
     {"Affe", "Ähre", "Apfel", "Äpfel", "Arzt", "Zucker"}},
    {"de_DE_UmlautNotAsDigraph",
     "de_DE.UTF-8",
     {"Mutter", "Müller", "Mueller", "Muller"},
     {"Mueller", "Muller", "Müller", "Mutter"}},
    {"de_DE_SharpSAsSs",
     "de_DE.UTF-8",
     {"Strauß", "Straße", "Strand", "Strasse"},
     {"Strand", "Strasse", "Straße", "Strauß"}},
    // Letters that sort as two (ß as ss, æ as ae, œ as oe) count as both letters wherever
    // they stand, also past the first few letters of a line.
    {"de_DE_SharpSAsSsInLongWords", "de_DE.UTF-8", {"Abfraß", "Abfräse"}, {"Abfräse", "Abfraß"}},
    {"fr_FR_OeLigatureAsOe",
     "fr_FR.UTF-8",
     {"anti-œstrogène", "ANTI-ÉCOLOGIQUE"},
     {"ANTI-ÉCOLOGIQUE", "anti-œstrogène"}},
    {"en_US_AeLigatureAsAe", "en_US.UTF-8", {"FORKJÆLE", "førkja"}, {"førkja", "FORKJÆLE"}},
    {"en_US_HyphenBeforeAeLigature",
     "en_US.UTF-8",
     {"børneægteskab", "BØRNE-"},
     {"BØRNE-", "børneægteskab"}},
    // Serbian in Latin letters: lj and nj are letters of their own, after l and n.
    {"sr_RS_LatinModifier",
     "sr_RS.UTF-8@latin",
     {"nj", "lz", "nz", "lj"},
     {"lz", "lj", "nz", "nj"}},
    // Swedish: Å, Ä, Ö are letters of their own after Z, in that order; Ü is sorted as Y.
    {"sv_SE_AringAeOeAfterZ",
     "sv_SE.UTF-8",
     {"öl", "apa", "åsna", "zebra", "äpple", "Åsa"},
     {"apa", "zebra", "Åsa", "åsna", "äpple", "öl"}},
    {"sv_SE_UUmlautAsY",
     "sv_SE.UTF-8",
     {"Müller", "Mylla", "Muller"},
     {"Muller", "Mylla", "Müller"}},
    // Danish: Æ, Ø, Å after Z, in that order; AA is Å.
    {"da_DK_AeOeAringAfterZ",
     "da_DK.UTF-8",
     {"ål", "abe", "øl", "zebra", "æble"},
     {"abe", "zebra", "æble", "øl", "ål"}},
    {"da_DK_DoubleAIsAring",
     "da_DK.UTF-8",
     {"Aarhus", "Odense", "Ålborg", "Aalborg", "Zealand", "Ærø"},
     {"Odense", "Zealand", "Ærø", "Aalborg", "Ålborg", "Aarhus"}},
    // Turkish: dotless ı (capital I) and dotted i (capital İ) are two letters, ı first.
    {"tr_TR_DottedAndDotlessI",
     "tr_TR.UTF-8",
     {"inek", "Irmak", "ılık", "İnek", "ırmak", "ilik"},
     {"ılık", "Irmak", "ırmak", "ilik", "inek", "İnek"}},
    // Ç, Ğ, Ö, Ş, Ü are letters of their own, each after its base letter.
    {"tr_TR_LettersWithMarks",
     "tr_TR.UTF-8",
     {"üzüm", "şeker", "oyun", "çay", "agora", "uzun", "su", "öğle", "cuma", "ağa"},
     {"agora", "ağa", "cuma", "çay", "oyun", "öğle", "su", "şeker", "uzun", "üzüm"}},
    // The same rules on CP1251 bytes: Ё (0xA8) and ё (0xB8) sort as Е, not by byte.
    {"ru_RU_CP1251",
     "ru_RU.CP1251",
     {"яблоко", "ёлка", "Ель", "ёж", "еж", "zebra", "Яблоко", "ель"},
     {"еж", "ёж", "ёлка", "Ель", "ель", "Яблоко", "яблоко", "zebra"}},
    // Under a UTF-8 locale a line that is not UTF-8 is read in the legacy code page of the
    // locale's language, and written as it is: a Russian list saved in CP1251, alone or
    // beside UTF-8 lines.
    {"ru_RU_UTF8_Cp1251List",
     "ru_RU.UTF-8",
     {"zebra", ToCp1251("Яблоко"), ToCp1251("груша"), ToCp1251("яблоко"), ToCp1251("Арбуз")},
     {ToCp1251("Арбуз"), ToCp1251("груша"), ToCp1251("Яблоко"), ToCp1251("яблоко"), "zebra"}},
    {"ru_RU_UTF8_MixedWithCp1251",
     "ru_RU.UTF-8",
     {"вишня", ToCp1251("арбуз"), "банан", ToCp1251("город"), "zebra", ToCp1251("ёж"), "еж"},
     {ToCp1251("арбуз"), "банан", "вишня", ToCp1251("город"), "еж", ToCp1251("ёж"), "zebra"}},
    // A byte the code page leaves undefined (CP1251 0x98) is U+FFFD, after the letters.
    {"ru_RU_UTF8_UndefinedByte", "ru_RU.UTF-8", {"\x98", "\xFF"}, {"\xFF", "\x98"}},
    // CP1252's é; the root collation of C has no code page and reads U+FFFD.
    {"en_US_UTF8_Cp1252Line", "en_US.UTF-8", {"zebra", "\xE9t\xE9", "ete"},
     {"ete", "\xE9t\xE9", "zebra"}},
    {"C_UTF8_NoLegacyCodePage", "C.UTF-8", {"zebra", "\xE9t\xE9", "ete"},
     {"ete", "zebra", "\xE9t\xE9"}},
    // CP1250's ł (0xB3) and ź (0x9F): Polish puts ł after l.
    {"pl_PL_UTF8_Cp1250Line", "pl_PL.UTF-8", {"mama", "\xB3\xF3" "d\x9F", "lato"},
     {"lato", "\xB3\xF3" "d\x9F", "mama"}},
    // Shift JIS (code page 932), two bytes a character: あ い beside UTF-8 う, then か.
    // A byte Shift JIS leaves undefined (0xA0) is U+FFFD too, not a character to ignore.
    {"ja_JP_UTF8_UndefinedShiftJisByte", "ja_JP.UTF-8", {"c", "\xA0" "b", "a"},
     {"a", "c", "\xA0" "b"}},
    {"ja_JP_UTF8_ShiftJisLines", "ja_JP.UTF-8", {"\x82\xA9", "う", "\x82\xA0", "\x82\xA2"},
     {"\x82\xA0", "\x82\xA2", "う", "\x82\xA9"}},
};
// clang-format on

class LanguageOrderTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageOrderTest, PassWritesTheLanguagesOrder) {
    const LanguageCase& c = GetParam();
    const bool cp1251 = std::string(c.locale).ends_with(".CP1251");
    auto encode = [&](const std::string& line) { return cp1251 ? ToCp1251(line) : line; };
    ScopedLocale locale(c.locale);
    TempDir dir;
    std::string input;
    for (const std::string& line : c.input) input += encode(line) + "\n";
    WriteFile(dir / "list.txt", input);
    testing::NullProgress progress;
    RunDedupPass(dir / "list.txt", DedupMode::KeepOne, progress);

    std::vector<std::string> expected;
    for (const std::string& line : c.expected) expected.push_back(encode(line));
    std::vector<std::string> written;
    const std::string output = ReadFile(dir / "list_out.txt");
    // Its lines end as the input's do.
    for (size_t start = 0, end; start < output.size(); start = end + 1) {
        end = output.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "last line without LF";
        written.push_back(output.substr(start, end - start));
    }
    EXPECT_EQ(written, expected);
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageOrderTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace dedup
