#pragma once
// The rules a window offers as check items of its "Файл" menu, below a separator, in this
// order: the caption in each language (UTF-8), the name each is kept under in the platform's
// settings store, and the rule it sets. The same for every window.

#include <array>
#include <string_view>

#include "dedup/dedup_pass.h"
#include "window_texts.h"

namespace shell {

struct RuleItem {
    Text caption;
    std::string_view settingsKey;
    bool dedup::LineRules::*rule;
};

inline constexpr std::array<RuleItem, 4> kRuleItems{{
    {{"Сохранять порядок строк", "Keep line order"}, "keepOrder", &dedup::LineRules::keepOrder},
    {{"Без учёта регистра", "Ignore case"}, "ignoreCase", &dedup::LineRules::ignoreCase},
    {{"Без учёта пробелов", "Ignore spacing"}, "ignoreSpacing", &dedup::LineRules::ignoreSpacing},
    {{"Первая строка — заголовок", "First line is a header"}, "header", &dedup::LineRules::header},
}};

}  // namespace shell
