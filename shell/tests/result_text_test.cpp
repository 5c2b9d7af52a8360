#include "shell/result_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/pass_job.h"
#include "shell/window_texts.h"
#include "test_files.h"

namespace {

using dedup::PassResult;
using shell::BatchOutcome;
using shell::Language;

PassResult Wrote(std::string output, uint64_t lines, uint64_t distinct, uint64_t written) {
    PassResult result;
    result.lines = lines;
    result.distinct = distinct;
    result.written = written;
    result.outputPath = std::move(output);
    return result;
}

PassResult Cut(PassResult result, uint64_t at, uint64_t after) {
    result.nulAt = at;
    result.bytesAfterNul = after;
    return result;
}

struct OutcomeCase {
    const char* name;
    BatchOutcome outcome;
    shell::Ending ending;
    Language language;
    std::string line;
    std::string details;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

BatchOutcome Finished() {
    return {{"/d/list.txt"}, {Wrote("/d/list_out.txt", 5, 3, 3)}, {}, false};
}
BatchOutcome FinishedCut() {
    return {{"/d/list.txt"}, {Cut(Wrote("/d/list_out.txt", 2, 2, 2), 12, 40)}, {}, false};
}
BatchOutcome StoppedAlone() {
    return {{}, {}, {}, true};
}
BatchOutcome StoppedInBatch() {
    return {{"/d/a.txt"}, {Wrote("/d/a_out.txt", 1, 1, 1)}, {}, true};
}
BatchOutcome FailedAlone() {
    return {{},
            {},
            {{"/d/gone.txt", "Cannot open file /d/gone.txt: No such file or directory"}},
            false};
}
BatchOutcome Batch() {
    return {{"/d/a.txt", "/d/b.csv"},
            {Wrote("/d/a_out.txt", 4, 2, 2), Wrote("/d/b_out.csv", 1, 1, 1)},
            {{"/d/gone.txt", "Cannot open file /d/gone.txt: No such file or directory"}},
            false};
}
BatchOutcome BatchAllFailed() {
    return {{}, {}, {{"/d/x", "Cannot open file /d/x: Is a directory"}, {"/d/y", ""}}, false};
}

class DescribeOutcomeTest : public testing::TestWithParam<OutcomeCase> {};

// The line names the output first; the details give full paths, the figures, where a text
// was cut and each failure's message, which stays the core's English in both languages.
TEST_P(DescribeOutcomeTest, SaysHowThePassEnded) {
    const OutcomeCase& c = GetParam();
    EXPECT_EQ(shell::EndingOf(c.outcome), c.ending);
    const shell::ResultText text = shell::DescribeOutcome(c.outcome, c.language);
    EXPECT_EQ(text.line, c.line);
    EXPECT_EQ(text.details, c.details);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DescribeOutcomeTest,
    testing::Values(
        OutcomeCase{"finished_en", Finished(), shell::Ending::Finished, Language::English,
                    "Done: list_out.txt \u2014 read 5, distinct 3, written 3",
                    "Done\n/d/list_out.txt: read 5, distinct 3, written 3"},
        OutcomeCase{"finished_ru", Finished(), shell::Ending::Finished, Language::Russian,
                    "Готово: list_out.txt \u2014 прочитано 5, различных 3, записано 3",
                    "Готово\n/d/list_out.txt: прочитано 5, различных 3, записано 3"},
        OutcomeCase{"cut_en", FinishedCut(), shell::Ending::Finished, Language::English,
                    "Done, text cut at a NUL: list_out.txt \u2014 read 2, distinct 2, written 2",
                    "Done, text cut at a NUL\n/d/list_out.txt: read 2, distinct 2, written 2\n"
                    "The text of /d/list.txt cut at a NUL at byte 12, bytes after it not read: 40"},
        OutcomeCase{"cut_ru", FinishedCut(), shell::Ending::Finished, Language::Russian,
                    "Готово, текст оборван на NUL: list_out.txt \u2014 прочитано 2, различных 2, "
                    "записано 2",
                    "Готово, текст оборван на NUL\n/d/list_out.txt: прочитано 2, различных 2, "
                    "записано 2\nТекст /d/list.txt оборван на NUL в байте 12, не прочитано байт "
                    "после него: 40"},
        OutcomeCase{"stopped_en", StoppedAlone(), shell::Ending::Stopped, Language::English,
                    "Stopped: nothing written", "Stopped: files written 0, failed 0"},
        OutcomeCase{"stopped_ru", StoppedAlone(), shell::Ending::Stopped, Language::Russian,
                    "Остановлено: ничего не записано",
                    "Остановлено: записано файлов 0, с ошибкой 0"},
        OutcomeCase{"stopped_in_batch_en", StoppedInBatch(), shell::Ending::Stopped,
                    Language::English, "Stopped: files written 1, failed 0",
                    "Stopped: files written 1, failed 0\n/d/a_out.txt: read 1, distinct 1, "
                    "written 1"},
        OutcomeCase{"failed_en", FailedAlone(), shell::Ending::Failed, Language::English,
                    "Failed: gone.txt",
                    "Failed\nCannot open file /d/gone.txt: No such file or directory."},
        OutcomeCase{"failed_ru", FailedAlone(), shell::Ending::Failed, Language::Russian,
                    "Ошибка: gone.txt",
                    "Ошибка\nCannot open file /d/gone.txt: No such file or directory."},
        OutcomeCase{"batch_en", Batch(), shell::Ending::Finished, Language::English,
                    "Done: files written 2, failed 1",
                    "Done: files written 2, failed 1\n"
                    "/d/a_out.txt: read 4, distinct 2, written 2\n"
                    "/d/b_out.csv: read 1, distinct 1, written 1\n"
                    "Cannot open file /d/gone.txt: No such file or directory."},
        OutcomeCase{"batch_ru", Batch(), shell::Ending::Finished, Language::Russian,
                    "Готово: записано файлов 2, с ошибкой 1",
                    "Готово: записано файлов 2, с ошибкой 1\n"
                    "/d/a_out.txt: прочитано 4, различных 2, записано 2\n"
                    "/d/b_out.csv: прочитано 1, различных 1, записано 1\n"
                    "Cannot open file /d/gone.txt: No such file or directory."},
        OutcomeCase{"batch_all_failed_en", BatchAllFailed(), shell::Ending::Failed,
                    Language::English, "Failed: files written 0, failed 2",
                    "Failed: files written 0, failed 2\nCannot open file /d/x: Is a "
                    "directory.\n/d/y"}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

// A stand-in that names no output: the one beside the input, as the pass would name it.
TEST(DescribeOutcomeTest, AnOutputNotNamedIsTheOneBesideTheInput) {
    const BatchOutcome outcome{{"/d/list.txt"}, {PassResult{}}, {}, false};
    EXPECT_EQ(shell::DescribeOutcome(outcome, Language::English).line,
              "Done: list_out.txt \u2014 read 0, distinct 0, written 0");
    EXPECT_EQ(shell::LastOutputWritten(outcome), "/d/list_out.txt");
}

TEST(LastOutputWrittenTest, TheLastFileWrittenOrNone) {
    EXPECT_EQ(shell::LastOutputWritten(Batch()), "/d/b_out.csv");
    EXPECT_EQ(shell::LastOutputWritten(StoppedInBatch()), "/d/a_out.txt");
    EXPECT_EQ(shell::LastOutputWritten(StoppedAlone()), std::nullopt);
    EXPECT_EQ(shell::LastOutputWritten(FailedAlone()), std::nullopt);
}

TEST(DescribeRulesTest, NamesTheRulesInForceInTheMenusOrder) {
    struct Case {
        dedup::LineRules rules;
        std::string english, russian;
    };
    dedup::LineRules orderAndCase;
    orderAndCase.keepOrder = orderAndCase.ignoreCase = true;
    dedup::LineRules spacingAndHeader;
    spacingAndHeader.ignoreSpacing = spacingAndHeader.header = true;
    const Case cases[] = {
        {{}, "Rules: none", "Правила: нет"},
        {orderAndCase, "Rules: Keep line order, Ignore case",
         "Правила: Сохранять порядок строк, Без учёта регистра"},
        {spacingAndHeader, "Rules: Ignore spacing, First line is a header",
         "Правила: Без учёта пробелов, Первая строка — заголовок"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell::DescribeRules(c.rules, Language::English), c.english);
        EXPECT_EQ(shell::DescribeRules(c.rules, Language::Russian), c.russian);
    }
}

TEST(LanguageForTagTest, RussianForRussianAloneEnglishOtherwise) {
    const std::pair<const char*, Language> cases[] = {
        {"ru", Language::Russian},
        {"ru-RU", Language::Russian},
        {"ru_RU.UTF-8", Language::Russian},
        {"RU-ua", Language::Russian},
        {"ru@petr1708", Language::Russian},
        {"en-US", Language::English},
        {"de_DE.UTF-8", Language::English},
        {"uk-UA", Language::English},
        {"rue", Language::English},
        {"C", Language::English},
        {"", Language::English},
    };
    for (const auto& [tag, language] : cases)
        EXPECT_EQ(shell::LanguageForTag(tag), language) << tag;
}

// With the core's pass, the outcome holds each output as the pass named it, its figures and
// where its text was cut at a NUL.
TEST(DescribeOutcomeTest, WithTheCorePassTheFiguresAreThePasses) {
    dedup::testing::ScopedLocale locale("C.UTF-8");
    dedup::testing::TempDir dir;
    dedup::testing::WriteFile(dir / "a.txt", "pear\nApple\npear\n");
    dedup::testing::WriteFile(dir / "b.txt", std::string("x\ny\0tail\n", 9));
    shell::BatchJob job({dir / "a.txt", dir / "b.txt"}, dedup::DedupMode::KeepOne, shell::CorePass);
    const BatchOutcome outcome = job.Outcome();
    EXPECT_EQ(shell::DescribeOutcome(outcome, Language::English).details,
              "Done, text cut at a NUL: files written 2, failed 0\n" + (dir / "a_out.txt") +
                  ": read 3, distinct 2, written 2\n" + (dir / "b_out.txt") +
                  ": read 2, distinct 2, written 2\nThe text of " + (dir / "b.txt") +
                  " cut at a NUL at byte 3, bytes after it not read: 5");
}

}  // namespace
