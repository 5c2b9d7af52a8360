#pragma once
// The rules a window offers as check items of its "Файл" menu, below a separator, in this
// order: the caption (UTF-8), the name each is kept under in the platform's settings store,
// and the rule it sets. The same for every window.

#include <array>
#include <string_view>

#include "dedup/dedup_pass.h"

namespace shell {

struct RuleItem {
    std::string_view caption;
    std::string_view settingsKey;
    bool dedup::LineRules::*rule;
};

inline constexpr std::array<RuleItem, 4> kRuleItems{{
    {"Сохранять порядок строк", "keepOrder", &dedup::LineRules::keepOrder},
    {"Без учёта регистра", "ignoreCase", &dedup::LineRules::ignoreCase},
    {"Без учёта пробелов", "ignoreSpacing", &dedup::LineRules::ignoreSpacing},
    {"Первая строка — заголовок", "header", &dedup::LineRules::header},
}};

}  // namespace shell
