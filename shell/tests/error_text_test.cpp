#include "shell/error_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "dedup/exceptions.h"

namespace {

struct TextCase {
    const char* message;
    const char* shown;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << '"' << c.message << '"';
}

class ErrorBoxTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ErrorBoxTextTest, AppendsAFullStopAfterACharacterThatSortsAfterIt) {
    EXPECT_EQ(shell::ErrorBoxText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxTextTest,
    testing::Values(TextCase{"", ""},
                    TextCase{"Cannot open file C:\\data\\list.txt",
                             "Cannot open file C:\\data\\list.txt."},
                    TextCase{"Failed.", "Failed."},        // the full stop itself
                    TextCase{"Failed (3)", "Failed (3)"},  // ')' sorts before '.'
                    TextCase{"Failed -", "Failed -"},      // '-' sorts before '.'
                    TextCase{"Failed /", "Failed /."},     // '/' sorts after '.'
                    TextCase{"Failed 7", "Failed 7."},
                    TextCase{"Не удалось открыть файл", "Не удалось открыть файл."}));

TEST(FailureMessageTest, TheCoreSaysItsOwnText) {
    const auto failure = std::make_exception_ptr(dedup::EFOpenError("Cannot open file C:\\a.txt"));
    EXPECT_EQ(shell::FailureMessage(failure), "Cannot open file C:\\a.txt");
}

TEST(FailureMessageTest, AnyOtherFailureHasAnEmptyText) {
    EXPECT_EQ(shell::FailureMessage(std::make_exception_ptr(std::runtime_error("inner"))), "");
    EXPECT_EQ(shell::FailureMessage(std::make_exception_ptr(42)), "");
}

TEST(FailureMessageTest, ASilentAbortShowsNothing) {
    EXPECT_FALSE(shell::FailureMessage(std::make_exception_ptr(dedup::EAbort())).has_value());
}

TEST(FailureMessageTest, NoFailureShowsNothing) {
    EXPECT_FALSE(shell::FailureMessage(nullptr).has_value());
}

}  // namespace
