#include <gtest/gtest.h>

#include <random>

#include "dedup/collation/line_collator.h"

namespace dedup {
namespace {

int Sign(int value) {
    return (value > 0) - (value < 0);
}

// The order the fast path claims: sequences of non-zero ASCII ranks.
int CompareByRanks(const LineCollator& collator, const std::string& a, const std::string& b) {
    auto ranks = [&](const std::string& s) {
        std::string r;
        for (char c : s) {
            if (const uint8_t rank = collator.AsciiRanks()[static_cast<unsigned char>(c)])
                r += static_cast<char>(rank);
        }
        return r;
    };
    return Sign(ranks(a).compare(ranks(b)));
}

std::string RandomAsciiLine(std::mt19937& random, const std::string& alphabet) {
    std::string line(random() % 12, ' ');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    return line;
}

class AsciiFastPathTest : public ::testing::TestWithParam<const char*> {};

// Where a locale allows the fast path, it must order every ASCII line exactly as ICU.
TEST_P(AsciiFastPathTest, AgreesWithIcu) {
    LineCollator collator(GetParam());
    ASSERT_TRUE(collator.HasAsciiFastPath());
    std::string alphabet;
    for (int c = 1; c < 0x80; ++c) {
        if (c != '\r' && c != '\n') alphabet += static_cast<char>(c);
    }
    const std::string lettersAndPunctuation = "aAbBiIzZ09 -_.@!'~\t\x01";
    std::mt19937 random(42);
    for (int i = 0; i < 100000; ++i) {
        const std::string& pool = i % 2 ? alphabet : lettersAndPunctuation;
        std::string a = RandomAsciiLine(random, pool);
        std::string b = i % 3 == 0 ? a : RandomAsciiLine(random, pool);
        if (i % 3 == 0 && !b.empty()) b[random() % b.size()] = pool[random() % pool.size()];
        ASSERT_EQ(CompareByRanks(collator, a, b), Sign(collator.Compare(a, b)))
            << GetParam() << ": '" << a << "' vs '" << b << "'";
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, AsciiFastPathTest,
                         ::testing::Values("C", "en_US.UTF-8", "ru_RU.UTF-8", "de_DE.UTF-8",
                                           "tr_TR.UTF-8", "fr_CA.UTF-8", "ru_RU.CP1251",
                                           "ja_JP.UTF-8"));

// Locales whose ASCII letters contract ("aa", "ch") must not take the fast path.
TEST(LineCollator, ContractionsDisableFastPath) {
    for (const char* locale : {"da_DK.UTF-8", "cs_CZ.UTF-8", "hu_HU.UTF-8"}) {
        LineCollator collator(locale);
        EXPECT_FALSE(collator.HasAsciiFastPath()) << locale;
    }
}

TEST(LineCollator, IgnoresCaseKeepsAccents) {
    LineCollator collator("ru_RU.UTF-8");
    EXPECT_EQ(collator.Compare("Apple", "apple"), 0);
    EXPECT_EQ(collator.Compare("ЯБЛОКО", "яблоко"), 0);
    EXPECT_LT(collator.Compare("ели", "ёлка"), 0);
    EXPECT_NE(collator.Compare("resume", "résumé"), 0);
    EXPECT_LT(collator.CompareLines("Apple", "apple"), 0);
    EXPECT_EQ(collator.CompareLines("apple", "apple"), 0);
}

TEST(LineCollator, ParsesLocaleNames) {
    EXPECT_EQ(ParseLocaleName("ru_RU.CP1251").collationName, "ru_RU");
    EXPECT_EQ(ParseLocaleName("ru_RU.CP1251").charset, "CP1251");
    EXPECT_EQ(ParseLocaleName("de_DE.UTF-8@euro").collationName, "de_DE");
    EXPECT_EQ(ParseLocaleName("de_DE.UTF-8@euro").charset, "UTF-8");
    EXPECT_EQ(ParseLocaleName("C").collationName, "");
    // Modifiers that name a script or a variant reach the collation; others do not.
    EXPECT_EQ(ParseLocaleName("sr_RS.UTF-8@latin").collationName, "sr_Latn_RS");
    EXPECT_EQ(ParseLocaleName("sr_RS@latin").charset, "UTF-8");
    EXPECT_EQ(ParseLocaleName("uz_UZ.UTF-8@cyrillic").collationName, "uz_Cyrl_UZ");
    EXPECT_EQ(ParseLocaleName("ks_IN.UTF-8@devanagari").collationName, "ks_Deva_IN");
    EXPECT_EQ(ParseLocaleName("ca_ES.UTF-8@valencia").collationName, "ca_ES_VALENCIA");
    EXPECT_EQ(ParseLocaleName("fr_FR.ISO-8859-15@euro").collationName, "fr_FR");
    EXPECT_EQ(ParseLocaleName("POSIX").charset, "UTF-8");
}

// A locale the collation knows nothing of is told apart from those whose order is the
// root collation by design or by their language's rules.
TEST(LineCollator, KnowsWhichLocalesItHasNoCollationFor) {
    for (const char* known : {"C", "POSIX", "C.UTF-8", "en_US.UTF-8", "de_DE.UTF-8", "ru_RU.CP1251",
                              "sr_RS.UTF-8@latin", "fr", ""})
        EXPECT_TRUE(CollationKnowsLocale(known)) << known;
#ifndef _WIN32
    for (const char* unknown : {"xx_YY.UTF-8", "zz", "qq_QQ.ISO-8859-1"})
        EXPECT_FALSE(CollationKnowsLocale(unknown)) << unknown;
#endif
}

}  // namespace
}  // namespace dedup
