#include "rules_model.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "dedup/collation/byte_order.h"
#include "dedup/collation/line_collator.h"
#include "reference_model.h"

namespace dedup::reference {

namespace {

// White space as UTF-8, listed from Unicode's White_Space property.
const std::vector<std::string>& WhiteSpace() {
    static const std::vector<std::string> spaces{
        "\t",     "\v",     "\f",     " ",      "\u0085", "\u00A0", "\u1680", "\u2000",
        "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
        "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
    return spaces;
}

// The line with white space at its ends dropped and inner runs as one space. Matching the
// sequences byte by byte finds the valid ones alone: each starts with a byte that no valid
// sequence holds inside it.
std::string FoldSpacing(const std::string& line) {
    std::string out;
    bool pending = false;
    for (size_t i = 0; i < line.size();) {
        size_t space = 0;
        for (const std::string& s : WhiteSpace()) {
            if (line.compare(i, s.size(), s) == 0) space = s.size();
        }
        if (space != 0) {
            pending = true;
            i += space;
            continue;
        }
        if (pending && !out.empty()) out += ' ';
        pending = false;
        out += line[i++];
    }
    return out;
}

}  // namespace

std::string ExpectedRuledOutput(const std::string& input, DedupMode mode, const LineRules& rules) {
    return ExpectedRuledOutput(input, mode, rules, {});
}

std::string ExpectedRuledOutput(const std::string& input, DedupMode mode, const LineRules& rules,
                                const HeldListTexts& lists) {
    std::vector<std::string> lines = SplitLines(input);
    const std::string lineEnd = LineEndOf(input);
    std::string out;  // the header as it stood, an empty one too
    if (rules.header && !lines.empty()) {
        out = lines.front() + lineEnd;
        lines.erase(lines.begin());
    }
    LineCollator collator(UserCollationLocaleName());
    auto keyOf = [&](const std::string& comparison) {
        if (!rules.ignoreCase) return comparison;
        std::string key;
        collator.AppendSortKey(comparison, key);
        return key;
    };
    auto comparisonOf = [&](const std::string& line) {
        return rules.ignoreSpacing ? FoldSpacing(line) : line;
    };
    auto keysOf = [&](const std::string& list) {
        std::set<std::string> keys;
        for (const std::string& line : SplitLines(list)) keys.insert(keyOf(comparisonOf(line)));
        return keys;
    };
    std::vector<std::set<std::string>> except, alsoIn;
    for (const std::string& list : lists.except) except.push_back(keysOf(list));
    for (const std::string& list : lists.alsoIn) alsoIn.push_back(keysOf(list));
    auto heldBack = [&](const std::string& key) {
        for (const auto& keys : except) {
            if (keys.contains(key)) return true;
        }
        for (const auto& keys : alsoIn) {
            if (!keys.contains(key)) return true;
        }
        return false;
    };
    struct Group {
        size_t firstIndex;
        std::string first, comparison;
        uint64_t count = 0;
    };
    std::map<std::string, Group> byKey;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string comparison = comparisonOf(lines[i]);
        auto [at, added] = byKey.try_emplace(keyOf(comparison), Group{i, lines[i], comparison});
        ++at->second.count;
    }
    std::vector<Group> groups;
    for (auto& [key, group] : byKey) groups.push_back(group);
    std::sort(groups.begin(), groups.end(), [&](const Group& a, const Group& b) {
        if (rules.keepOrder) return a.firstIndex < b.firstIndex;
        const int order = collator.Compare(a.comparison, b.comparison);
        return order != 0 ? order < 0 : CompareBytes(a.first, b.first) < 0;
    });
    const std::string emptyKey = keyOf("");
    for (const Group& group : groups) {
        if (keyOf(group.comparison) == emptyKey || heldBack(keyOf(group.comparison))) continue;
        if (mode == DedupMode::DropWithOriginal && group.count != 1) continue;
        if (mode == DedupMode::OnlyRepeated && group.count == 1) continue;
        if (rules.count) out += std::to_string(group.count) + "\t";
        out += group.first + lineEnd;
    }
    return out;
}

}  // namespace dedup::reference
