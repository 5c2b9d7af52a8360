#include "cli/printable_text.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

using namespace std::string_literals;

struct PrintableCase {
    std::string text;
    std::string shown;
};

void PrintTo(const PrintableCase& c, std::ostream* os) {
    // The escaped form, its bytes beyond ASCII as '?': a name for the test's listing.
    for (const char ch : c.shown) *os << (ch > ' ' && ch < 0x7F ? ch : '?');
}

class PrintableTest : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableTest, EscapesTheControlCharactersAlone) {
    EXPECT_EQ(Printable(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintableTest,
    ::testing::Values(
        // Names without control characters as they are: UTF-8, legacy bytes, backslashes.
        PrintableCase{"list.txt", "list.txt"}, PrintableCase{"", ""},
        PrintableCase{"списки/ёлка.txt", "списки/ёлка.txt"},
        PrintableCase{"\xE0\xEB\xEA\x85.txt", "\xE0\xEB\xEA\x85.txt"},
        PrintableCase{"C:\\lists\\a.txt", "C:\\lists\\a.txt"},
        // C0 by letter where it has one, else in hex; DEL in hex.
        PrintableCase{"a\nb\tc\rd\x1B[31me", "a\\nb\\tc\\rd\\e[31me"},
        PrintableCase{"\a\b\v\f", "\\a\\b\\v\\f"},
        PrintableCase{"\x01\x1F\x7F"s + "\0"s, "\\x01\\x1F\\x7F\\x00"},
        // C1 written as UTF-8, as its two bytes; U+00A0 and a lone C2 are no control.
        PrintableCase{"a\xC2\x85\xC2\x9B"
                      "b",
                      "a\\xC2\\x85\\xC2\\x9Bb"},
        PrintableCase{"\xC2\xA0\xC2", "\xC2\xA0\xC2"}));

}  // namespace
}  // namespace cli
