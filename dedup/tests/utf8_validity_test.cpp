#include "dedup/encoding/utf8_validity.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <random>
#include <string>

namespace dedup {
namespace {

// ICU's answer: what it reads with no substitute.
bool IcuReadsWhole(const std::string& bytes) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    return status != U_INVALID_CHAR_FOUND;
}

// Every sequence of up to three bytes from the edges of the table's ranges, after and
// before ASCII runs long enough for the eight-byte steps, and random bytes of mostly
// ASCII: the same answer as ICU.
TEST(Utf8Validity, AgreesWithIcu) {
    const char kEdges[] =
        "\x00\x41\x7f\x80\x8f\x90\x9f\xa0\xbf\xc0\xc1\xc2\xdf\xe0\xe1\xec"
        "\xed\xee\xef\xf0\xf1\xf3\xf4\xf5\xff";
    const std::string edges(kEdges, sizeof kEdges - 1);
    const std::string run(9, 'a');
    size_t checked = 0;
    // Index edges.size() stands for no byte: sequences of one, two and three bytes.
    for (size_t a = 0; a < edges.size(); ++a) {
        for (size_t b = 0; b <= edges.size(); ++b) {
            for (size_t c = b < edges.size() ? 0 : edges.size(); c <= edges.size(); ++c) {
                std::string bytes{edges[a]};
                if (b < edges.size()) bytes += edges[b];
                if (c < edges.size()) bytes += edges[c];
                for (const std::string& text :
                     {bytes, run + bytes, bytes + run, run + bytes + run}) {
                    ASSERT_EQ(IsWellFormedUtf8(text), IcuReadsWhole(text)) << text;
                    ++checked;
                }
            }
        }
    }
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        std::string text(random() % 40, 'x');
        for (char& byte : text)
            byte = static_cast<char>(random() % 4 == 0 ? random() : random() % 0x80);
        ASSERT_EQ(IsWellFormedUtf8(text), IcuReadsWhole(text)) << text;
    }
    EXPECT_GT(checked, 10000u);
}

TEST(Utf8Validity, Examples) {
    EXPECT_TRUE(IsWellFormedUtf8(""));
    EXPECT_TRUE(IsWellFormedUtf8("Ёлка 😀 \xef\xbf\xbf"));  // a noncharacter is well-formed
    EXPECT_FALSE(IsWellFormedUtf8("\xed\xa0\x80"));        // a surrogate
    EXPECT_FALSE(IsWellFormedUtf8("\xc0\xaf"));            // overlong
    EXPECT_FALSE(IsWellFormedUtf8("\xf4\x90\x80\x80"));    // beyond U+10FFFF
    EXPECT_FALSE(IsWellFormedUtf8("abcdefgh\xd0"));        // cut short
}

}  // namespace
}  // namespace dedup
