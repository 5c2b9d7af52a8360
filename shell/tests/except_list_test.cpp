#include "shell/except_list.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/result_text.h"
#include "shell/window_texts.h"

namespace {

using shell::Language;

TEST(ExceptItemCaptionTest, NamesTheChosenListByItsFileName) {
    struct Case {
        std::string path;
        Language language;
        std::string caption;
    };
    const std::string longName = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJ.txt";  // 50
    const Case cases[] = {
        {"", Language::Russian, "Исключить строки из списка…"},
        {"", Language::English, "Except the lines of a list…"},
        {"/home/me/stop.txt", Language::Russian, "Исключить строки из списка: stop.txt"},
        {"/home/me/stop.txt", Language::English, "Except the lines of a list: stop.txt"},
        {"stop.txt", Language::English, "Except the lines of a list: stop.txt"},
        // An '&' would underline the next character in either window's menu.
        {"/lists/A&B.txt", Language::English, "Except the lines of a list: A&&B.txt"},
        // 40 characters stand as they are; beyond, 20 + "…" + 19 of them.
        {"/l/" + longName.substr(10), Language::English,
         "Except the lines of a list: " + longName.substr(10)},
        {"/l/" + longName, Language::English,
         "Except the lines of a list: 0123456789abcdefghij\u2026vwxyzABCDEFGHIJ.txt"},
        // Characters, not bytes: a Cyrillic name is cut between its letters.
        {"/l/списокадресовдлярассылкиотписавшихсяпользователей.txt", Language::Russian,
         "Исключить строки из списка: списокадресовдлярасс\u2026сяпользователей.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::ExceptItemCaption(c.path, c.language), c.caption) << c.path;
}

TEST(PassOptionsForTest, HoldTheRulesAndTheListWhenOneIsChosen) {
    dedup::LineRules rules;
    rules.ignoreCase = true;
    const dedup::PassOptions none = shell::PassOptionsFor(rules, "");
    EXPECT_EQ(none.rules, rules);
    EXPECT_TRUE(none.exceptLists.empty());
    const dedup::PassOptions chosen = shell::PassOptionsFor(rules, "/home/me/stop.txt");
    EXPECT_EQ(chosen.rules, rules);
    EXPECT_EQ(chosen.exceptLists, std::vector<std::string>{"/home/me/stop.txt"});
    EXPECT_TRUE(chosen.alsoInLists.empty());
}

TEST(DescribeRulesTest, NamesTheListByItsWholePathAfterTheRules) {
    dedup::LineRules rules;
    rules.ignoreCase = true;
    struct Case {
        dedup::PassOptions options;
        std::string english, russian;
    };
    const Case cases[] = {
        {shell::PassOptionsFor({}, "/home/me/stop.txt"),
         "Rules: Except the lines of /home/me/stop.txt",
         "Правила: Исключить строки из списка /home/me/stop.txt"},
        {shell::PassOptionsFor(rules, "/home/me/stop.txt"),
         "Rules: Ignore case, Except the lines of /home/me/stop.txt",
         "Правила: Без учёта регистра, Исключить строки из списка /home/me/stop.txt"},
        {shell::PassOptionsFor(rules, ""), "Rules: Ignore case", "Правила: Без учёта регистра"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell::DescribeRules(c.options, Language::English), c.english);
        EXPECT_EQ(shell::DescribeRules(c.options, Language::Russian), c.russian);
    }
}

}  // namespace
