#include "rules_model.h"

#include <algorithm>
#include <map>
#include <optional>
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

// The fields of line split at delimiter; with ',' or ';', CSV's quoting: a field that
// starts with a quote runs to the closing quote ("" a quote in it), then as it stands to
// the delimiter; a quote left open runs to the line's end.
std::vector<std::string> Fields(const std::string& line, char delimiter) {
    const bool csv = delimiter == ',' || delimiter == ';';
    std::vector<std::string> fields;
    size_t i = 0;
    for (;;) {
        std::string field;
        if (csv && i < line.size() && line[i] == '"') {
            for (++i; i < line.size(); ++i) {
                if (line[i] != '"') {
                    field += line[i];
                } else if (i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        }
        while (i < line.size() && line[i] != delimiter) field += line[i++];
        fields.push_back(field);
        if (i >= line.size()) return fields;
        ++i;
    }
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
    auto fold = [&](const std::string& text) {
        return rules.ignoreSpacing ? FoldSpacing(text) : text;
    };
    // A line's comparison text; nothing for a line without a key. A list's line without
    // the key field is read by its first field.
    auto comparisonOf = [&](const std::string& line,
                            bool firstFieldWithoutKey) -> std::optional<std::string> {
        if (rules.keyField == 0 || fold(line).empty()) return fold(line);
        const std::vector<std::string> fields = Fields(line, rules.keyDelimiter);
        std::string key;
        if (fields.size() >= rules.keyField) {
            key = fold(fields[rules.keyField - 1]);
        } else if (firstFieldWithoutKey) {
            key = fold(fields[0]);
        }
        if (key.empty()) return std::nullopt;
        return key;
    };
    auto keysOf = [&](const std::string& list) {
        std::set<std::string> keys;
        for (const std::string& line : SplitLines(list)) {
            if (const auto comparison = comparisonOf(line, true)) keys.insert(keyOf(*comparison));
        }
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
    // first and firstIndex: the occurrence written (the last, with keepLast).
    struct Group {
        size_t firstIndex;
        std::string first, comparison;
        uint64_t count = 0;
        bool keyless = false;
        std::vector<size_t> occurrences;  // where every line of the group stands
    };
    std::map<std::string, Group> byKey;
    std::vector<Group> keyless;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::optional<std::string> comparison = comparisonOf(lines[i], false);
        if (!comparison) {
            keyless.push_back({i, lines[i], "", 1, true, {i}});
            continue;
        }
        auto [at, added] =
            byKey.try_emplace(keyOf(*comparison), Group{i, lines[i], *comparison, 0, false, {}});
        ++at->second.count;
        at->second.occurrences.push_back(i);
        if (rules.keepLast) {
            at->second.firstIndex = i;
            at->second.first = lines[i];
        }
    }
    std::vector<Group> groups;
    for (auto& [key, group] : byKey) groups.push_back(group);
    std::sort(groups.begin(), groups.end(), [&](const Group& a, const Group& b) {
        if (rules.keepOrder) return a.firstIndex < b.firstIndex;
        const int order = collator.Compare(a.comparison, b.comparison);
        return order != 0 ? order < 0 : CompareBytes(a.first, b.first) < 0;
    });
    // Lines without a key first, or where they stand.
    groups.insert(groups.begin(), keyless.begin(), keyless.end());
    if (rules.keepOrder) {
        std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
            return a.firstIndex < b.firstIndex;
        });
    }
    const std::string emptyKey = keyOf("");
    if (mode == DedupMode::AllRepeated) {
        // Every line of the repeated groups: group by group, or where each stands.
        std::vector<size_t> written;
        for (const Group& group : groups) {
            if (group.keyless || group.count < 2 || keyOf(group.comparison) == emptyKey ||
                heldBack(keyOf(group.comparison))) {
                continue;
            }
            written.insert(written.end(), group.occurrences.begin(), group.occurrences.end());
        }
        if (rules.keepOrder) std::sort(written.begin(), written.end());
        for (const size_t i : written) out += lines[i] + lineEnd;
        return out;
    }
    for (const Group& group : groups) {
        if (group.keyless) {
            if (!alsoIn.empty()) continue;
        } else if (keyOf(group.comparison) == emptyKey || heldBack(keyOf(group.comparison))) {
            continue;
        }
        if (mode == DedupMode::DropWithOriginal && group.count != 1) continue;
        if (mode == DedupMode::OnlyRepeated && group.count == 1) continue;
        if (rules.count) out += std::to_string(group.count) + "\t";
        out += group.first + lineEnd;
    }
    return out;
}

}  // namespace dedup::reference
