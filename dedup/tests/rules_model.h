#pragma once
// A plain model of the pass under its rules: groups in a map keyed by the comparison text
// (the collation's sort key for ignoreCase), ordered by sorting the groups. Lines are UTF-8
// (white space is found among its sequences only).

#include <string>

#include "dedup/dedup_pass.h"

namespace dedup::reference {

// The bytes the pass must write for input (no byte-order mark) under the collation the pass
// takes from the environment.
std::string ExpectedRuledOutput(const std::string& input, DedupMode mode, const LineRules& rules);

}  // namespace dedup::reference
