// A set of texts finds every text it holds by its bytes, and no other: not a prefix, not
// a longer text, not another letter case, not the empty text unless held.

#include "dedup/rules/text_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dedup {
namespace {

TEST(TextSetTest, HoldsItsTextsAndNoOthers) {
    std::vector<std::string> texts;
    for (int k = 0; k < 100000; ++k) texts.push_back("line " + std::to_string(k * 7));
    texts.push_back("Ёлка");
    const TextSet set(texts.size(), [&texts](size_t k) { return std::string_view(texts[k]); });
    for (const std::string& text : texts) EXPECT_TRUE(set.Holds(text)) << text;
    for (int k = 0; k < 100000; ++k) {
        const std::string text = "line " + std::to_string(k * 7);
        ASSERT_FALSE(set.Holds("line " + std::to_string(k * 7 + 1))) << k;
        ASSERT_FALSE(set.Holds(text + " ")) << k;
        ASSERT_FALSE(set.Holds("Line " + std::to_string(k * 7))) << k;
    }
    for (const char* other : {"", "line", "line ", "ёлка", "Ёлк"}) EXPECT_FALSE(set.Holds(other));
}

TEST(TextSetTest, TheEmptyTextAndTheEmptySet) {
    const std::vector<std::string> texts{"", "a"};
    const TextSet set(texts.size(), [&texts](size_t k) { return std::string_view(texts[k]); });
    EXPECT_TRUE(set.Holds(""));
    EXPECT_TRUE(set.Holds("a"));
    EXPECT_FALSE(set.Holds("b"));
    const TextSet none(0, [](size_t) { return std::string_view(); });
    EXPECT_FALSE(none.Holds(""));
    EXPECT_FALSE(none.Holds("a"));
}

}  // namespace
}  // namespace dedup
