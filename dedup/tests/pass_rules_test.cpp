// The pass under every combination of its rules and modes, in memory and through sorted runs
// on disk, against a plain model written here: groups in a map keyed by the comparison text
// (the collation's sort key for ignoreCase), ordered by sorting the groups.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dedup/collation/byte_order.h"
#include "dedup/collation/line_collator.h"
#include "dedup/dedup_pass.h"
#include "reference_model.h"
#include "test_files.h"

namespace dedup {
namespace {

using testing::ReadFile;
using testing::ScopedLocale;
using testing::TempDir;
using testing::WriteFile;

// White space as UTF-8, listed from Unicode's White_Space property.
const std::vector<std::string>& WhiteSpace() {
    static const std::vector<std::string> spaces{
        "\t", "\v", "\f", " ", "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002",
        "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
        "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
    return spaces;
}

// The line with white space at its ends dropped and inner runs as one space. Bad UTF-8 in
// the model's cases never holds a byte that could start a white space sequence.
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

std::string Expected(const std::string& input, const char* locale, DedupMode mode,
                     const LineRules& rules) {
    std::vector<std::string> lines = reference::SplitLines(input);
    std::string header;
    if (rules.header && !lines.empty()) {
        header = lines.front();
        lines.erase(lines.begin());
    }
    LineCollator collator(locale);
    auto keyOf = [&](const std::string& comparison) {
        if (!rules.ignoreCase) return comparison;
        std::string key;
        collator.AppendSortKey(comparison, key);
        return key;
    };
    struct Group {
        size_t firstIndex;
        std::string first, comparison;
        uint64_t count = 0;
    };
    std::map<std::string, Group> byKey;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string comparison = rules.ignoreSpacing ? FoldSpacing(lines[i]) : lines[i];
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
    std::string out = header.empty() ? "" : header + "\r\n";
    for (const Group& group : groups) {
        if (keyOf(group.comparison) == emptyKey) continue;
        if (mode == DedupMode::DropWithOriginal && group.count != 1) continue;
        if (mode == DedupMode::OnlyRepeated && group.count == 1) continue;
        if (rules.count) out += std::to_string(group.count) + "\t";
        out += group.first + "\r\n";
    }
    return out;
}

struct RulesCase {
    const char* name;
    std::string input;
};

std::vector<RulesCase> Cases() {
    return {
        {"CyrillicCase", "Ёлка\nёлка\r\nЕлка\nелка\nЁЛКА\rёлка\n"},
        {"SharpS", "Straße\nSTRASSE\nstrasse\nstraße\n"},
        {"ComposedAndDecomposed", "cafe\u0301\ncaf\u00E9\nCAF\u00C9\ncafe\n"},
        {"InnerNoBreakSpace", "a\u00A0b\na b\nA B\na  b\na\tb\n"},
        {"LeadingSpaceCaseVariant", " b x\nB x\nb x\n a\nA\n"},
        {"BlankLines", "   \n\t\nx\n\u3000\n\nx \n"},
        {"MixedLineEnds", "b\r\na\rb\na\r\nc"},
        {"BadUtf8", "caf\xE9\nCAF\xC9\ncaf\xE9 \n\xFF\xFEz\nz\n"},
        {"SoftHyphenAndFullWidth", "ab\n\uFF21\uFF22\na\u00ADb\n\uFB01\nfi\n\u00AD\n"},
        {"HeaderRow", "name;city\nb;x\na;y\nb;x\nname;city\n"},
    };
}

// Every combination of the five rules.
std::vector<LineRules> AllRules() {
    std::vector<LineRules> all;
    for (int bits = 0; bits < 32; ++bits) {
        all.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0,
                       (bits & 16) != 0});
    }
    return all;
}

std::string Describe(DedupMode mode, const LineRules& r) {
    std::string text = mode == DedupMode::KeepOne            ? "keep-one"
                       : mode == DedupMode::DropWithOriginal ? "drop-with-original"
                                                             : "only-repeated";
    if (r.keepOrder) text += " keep-order";
    if (r.ignoreCase) text += " ignore-case";
    if (r.ignoreSpacing) text += " ignore-spacing";
    if (r.count) text += " count";
    if (r.header) text += " header";
    return text;
}

class PassRulesTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PassRulesTest, EveryRuleAndModeInMemoryAndOnDiskMatchesTheModel) {
    ScopedLocale pinned(GetParam());
    TempDir dir;
    testing::NullProgress progress;
    const std::string input = dir / "list.txt", output = dir / "list_out.txt";
    for (const RulesCase& c : Cases()) {
        WriteFile(input, c.input);
        for (const DedupMode mode :
             {DedupMode::KeepOne, DedupMode::DropWithOriginal, DedupMode::OnlyRepeated}) {
            for (const LineRules& rules : AllRules()) {
                const std::string expected = Expected(c.input, GetParam(), mode, rules);
                for (const bool onDisk : {false, true}) {
                    PassOptions options = onDisk ? testing::ExternalOptions(0, 24, 2) : PassOptions{};
                    options.rules = rules;
                    RunDedupPass(input, mode, progress, options);
                    EXPECT_EQ(ReadFile(output), expected)
                        << c.name << ": " << Describe(mode, rules) << (onDisk ? " on disk" : "");
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, PassRulesTest, ::testing::Values("C.UTF-8", "ru_RU.UTF-8"),
                         [](const auto& info) {
                             return std::string(info.param).substr(0, 2) == "C." ? "C" : "ru_RU";
                         });

}  // namespace
}  // namespace dedup
