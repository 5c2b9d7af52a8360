// The rank table's special characters, on a collation made up here whose keys have the
// form the Windows word sort gives them: alphabetic weights, diacritic weights, then for
// each special character a code of its place (0xFFFF less the elements before it) and its
// weight. The table must give the keys' order; and where the keys count places otherwise
// than the table would (characters, where an expansion is two elements), its proof must
// leave out what it cannot follow.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dedup/collation/collation_ranks.h"

namespace dedup {
namespace {

using Weights = CollationRanks::Weights;

constexpr char16_t kAcute = u'\u00E1';  // á: a's primary, a diacritic of its own
constexpr char16_t kAsh = u'\u00E6';    // æ: the elements of a and e

struct MadeUpCollation {
    std::vector<bool> candidate = std::vector<bool>(CollationRanks::kTableEnd);
    std::vector<std::vector<Weights>> elements =
        std::vector<std::vector<Weights>>(CollationRanks::kTableEnd);
    CollationRanks::Specials specials{std::vector<uint32_t>(CollationRanks::kTableEnd), true};
    bool placesCountCharacters = false;  // not elements: the form the table cannot follow

    MadeUpCollation() {
        for (char16_t c = u'a'; c <= u'e'; ++c) Letter(c, 0x20 + (c - u'a'), 0x05);
        Letter(kAcute, 0x20, 0x06);
        candidate[kAsh] = true;
        elements[kAsh] = {elements[u'a'][0], elements[u'e'][0]};
        Special(u'-', 0x8212);
        Special(u'\'', 0x8012);
        Special(u'\u2013', 0x8912);
    }
    void Letter(char16_t c, uint32_t primary, uint32_t secondary) {
        candidate[c] = true;
        elements[c] = {{0x0E00 | primary, secondary}};
    }
    void Special(char16_t c, uint32_t weight) {
        candidate[c] = true;
        specials.weights[c] = weight;
    }
    bool IsSpecial(char16_t c) const { return specials.weights[c] != 0; }

    std::string Key(std::u16string_view text) const {
        std::string key;
        const auto put2 = [&key](uint32_t value) {
            key += static_cast<char>(value >> 8 & 0xff);
            key += static_cast<char>(value & 0xff);
        };
        for (char16_t c : text) {
            for (const Weights& e : elements[c]) put2(e.primary);
        }
        key += '\x01';
        for (char16_t c : text) {
            for (const Weights& e : elements[c]) key += static_cast<char>(e.secondary);
        }
        key += '\x01';
        uint32_t before = 0;
        for (char16_t c : text) {
            if (IsSpecial(c)) {
                put2(0xFFFF - before);
                put2(specials.weights[c]);
            } else {
                before += placesCountCharacters ? 1 : static_cast<uint32_t>(elements[c].size());
            }
        }
        return key;
    }

    std::unique_ptr<const CollationRanks> Ranks() const {
        const CollationRanks::SortKeyOf sortKey = [this](std::u16string_view text,
                                                         std::string& key) {
            key = Key(text);
            return true;
        };
        return CollationRanks::Make(candidate, elements, sortKey, nullptr, &specials);
    }
};

std::string Utf8(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

TEST(CollationRanksSpecials, OrderLinesAsTheKeysDo) {
    const MadeUpCollation collation;
    const auto ranks = collation.Ranks();
    ASSERT_NE(ranks, nullptr);
    // Lines that tie at both levels and differ in where their special characters stand,
    // and past the packed prefix.
    const std::u16string alphabet = u"abe\u00E1\u00E6-'\u2013";
    std::mt19937 random(7);
    std::vector<std::u16string> lines{u"",     u"-",        u"--",      u"a-b-c", u"ab-c",
                                      u"abc-", u"-abc",     u"ce-de",   u"cede",  u"a'b",
                                      u"a-b",  u"\u00E1-b", u"\u00E6-", u"ae-"};
    for (int i = 0; i < 3000; ++i) {
        std::u16string line(1 + random() % 24, u' ');
        for (char16_t& c : line) c = alphabet[random() % alphabet.size()];
        lines.push_back(line);
    }
    for (const std::u16string& line : lines) ASSERT_TRUE(ranks->Covers(Utf8(line)));
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    for (size_t i = 1; i < lines.size(); ++i) {
        for (const size_t j : {i - 1, size_t{0}, size_t{3}, size_t{4}}) {
            const int byKey = sign(collation.Key(lines[i]).compare(collation.Key(lines[j])));
            EXPECT_EQ(sign(ranks->Compare(Utf8(lines[i]), Utf8(lines[j]))), byKey)
                << Utf8(lines[i]) << " | " << Utf8(lines[j]);
        }
    }
    // More elements before a special character sorts first under these keys.
    EXPECT_LT(ranks->Compare("ab-c", "a-b-c"), 0);
    EXPECT_LT(ranks->Compare("cede", "ce-de"), 0);
    // An expansion counts its elements: æ stands for a and e at every level.
    EXPECT_EQ(ranks->Compare("ae-b", "\u00E6-b"), 0);
    EXPECT_EQ(ranks->Compare("a-b", "a-b"), 0);
    // A line with one is covered only up to a length; the letters alone at any length.
    EXPECT_FALSE(ranks->Covers(std::string(CollationRanks::kMaxSpecialLineBytes, 'a') + "-"));
    EXPECT_TRUE(ranks->Covers(std::string(CollationRanks::kMaxSpecialLineBytes + 1, 'a')));
}

TEST(CollationRanksSpecials, PlacesCountedOtherwiseLeaveThemToKeys) {
    MadeUpCollation collation;
    collation.placesCountCharacters = true;
    const auto ranks = collation.Ranks();
    ASSERT_NE(ranks, nullptr);
    EXPECT_TRUE(ranks->Covers("abc"));
    EXPECT_FALSE(ranks->Covers("\u00E6-"));
}

}  // namespace
}  // namespace dedup
