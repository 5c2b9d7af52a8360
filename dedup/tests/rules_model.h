#pragma once
// A plain model of the pass under its rules: groups in a map keyed by the comparison text
// (the collation's sort key for ignoreCase), ordered by sorting the groups. Lines are UTF-8
// (white space is found among its sequences only).

#include <string>
#include <vector>

#include "dedup/dedup_pass.h"

namespace dedup::reference {

// The bytes the pass must write for input (no byte-order mark) under the collation the pass
// takes from the environment.
std::string ExpectedRuledOutput(const std::string& input, DedupMode mode, const LineRules& rules);

// The texts of lists held against the input (PassOptions::exceptLists, alsoInLists).
struct HeldListTexts {
    std::vector<std::string> except, alsoIn;
};

// The same with lists held against the input.
std::string ExpectedRuledOutput(const std::string& input, DedupMode mode, const LineRules& rules,
                                const HeldListTexts& lists);

}  // namespace dedup::reference
