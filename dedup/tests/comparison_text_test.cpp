// A line's key field as delimiters and CSV's quotes split it, and what has no key.

#include "dedup/rules/comparison_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dedup/collation/line_collator.h"
#include "test_files.h"

namespace dedup {
namespace {

struct FieldCase {
    FieldCase(std::string line, char delimiter, uint32_t field, std::optional<std::string> key)
        : line(std::move(line)), delimiter(delimiter), field(field), key(std::move(key)) {}
    std::string line;
    char delimiter;
    uint32_t field;
    std::optional<std::string> key;  // nothing: the line has fewer fields
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << "[" << c.line << "] field " << c.field << " at '" << c.delimiter << "'";
}

class FieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldTest, SplitsAtTheDelimiterAndReadsQuotes) {
    const FieldCase& c = GetParam();
    const ComparisonText reading(nullptr, c.field, c.delimiter, false);
    std::string out;
    const std::optional<std::string_view> key = reading.Field(c.line, c.field, out);
    EXPECT_EQ(key ? std::optional<std::string>(*key) : std::nullopt, c.key);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldTest,
    ::testing::Values(
        // Any delimiter but , and ; splits wherever it stands, quotes and all.
        FieldCase("a\tb\tc", '\t', 2, "b"), FieldCase("a\tb\tc", '\t', 3, "c"),
        FieldCase("a\tb\tc", '\t', 4, std::nullopt), FieldCase("a\t\tc", '\t', 2, ""),
        FieldCase("\"a\tb\"\tc", '\t', 2, "b\""), FieldCase("a|b", '|', 1, "a"),
        // CSV: the delimiter inside quotes does not split, "" is a quote, the quotes go.
        FieldCase("1,\"b,c\",d", ',', 2, "b,c"), FieldCase("1,\"b,c\",d", ',', 3, "d"),
        FieldCase("1,\"say \"\"hi\"\"\",x", ',', 2, "say \"hi\""),
        FieldCase("x;\"y;z\";w", ';', 2, "y;z"), FieldCase("x;\"y;z\";w", ';', 3, "w"),
        // A quote inside an unquoted field stands as it is; text after a closing quote is
        // kept; a quote left open runs to the end of the line.
        FieldCase("a\"b,c", ',', 1, "a\"b"), FieldCase("\"a\"b,c", ',', 1, "ab"),
        FieldCase("1,\"open,x", ',', 2, "open,x"), FieldCase("1,\"open,x", ',', 3, std::nullopt),
        // Empty fields, at the end too.
        FieldCase("a,", ',', 2, ""), FieldCase(",", ',', 1, ""),
        FieldCase("a", ',', 2, std::nullopt), FieldCase("1,\"\",3", ',', 2, "")));

TEST(ComparisonTextTest, WhatHasNoKey) {
    testing::ScopedLocale locale("C.UTF-8");
    LineCollator collator(UserCollationLocaleName());
    const SpacingFolder spacing(collator);
    const ComparisonText key2(nullptr, 2, ',', false);
    const ComparisonText spacedKey2(&spacing, 2, ',', false);
    const ComparisonText listKey2(&spacing, 2, ',', false, ComparisonText::Keyless::ByFirstField);
    ComparisonText::Scratch scratch;
    const auto of = [&scratch](const ComparisonText& reading, std::string_view line) {
        const std::optional<std::string_view> text = reading.Of(line, scratch);
        return text ? std::string("[") + std::string(*text) + "]" : std::string("none");
    };
    EXPECT_EQ(of(key2, "1,b,c"), "[b]");
    EXPECT_EQ(of(key2, ""), "[]");  // the empty line, never written, as without a key
    EXPECT_EQ(of(key2, "1"), "none");
    EXPECT_EQ(of(key2, "1,,c"), "none");
    EXPECT_EQ(of(spacedKey2, "1, \t ,c"), "none");  // a blank key
    EXPECT_EQ(of(spacedKey2, " \t "), "[]");        // a blank line
    EXPECT_EQ(of(spacedKey2, "1,  b   c ,d"), "[b c]");
    EXPECT_EQ(of(listKey2, " a@x.com "), "[a@x.com]");  // a list of one column
    EXPECT_EQ(of(listKey2, "1,,c"), "none");
}

}  // namespace
}  // namespace dedup
