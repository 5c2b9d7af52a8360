#pragma once
// What the pass targets check on each input: the whole pass on content, in both modes,
// against the plain model, and the input unchanged. The header byte picks the locale (so
// that the ASCII fast path, the rank table and the sort keys of several collations and
// character sets are exercised) and the memory budget: in memory, or in sorted runs on
// disk of a few bytes each, merged in several rounds. Aborts on a mismatch.

#include <cstdint>
#include <string>

void CheckPassOn(uint8_t header, const std::string& content);

// The pass under the rules and mode picked by rulesByte (its low five bits the rules, the
// next two the mode) on bytes (with a byte put before a byte-order mark it starts with), in
// a UTF-8 locale and with a budget picked by header, against the plain model of the rules.
// Aborts on a mismatch.
void CheckRulesOn(uint8_t header, uint8_t rulesByte, const std::string& bytes);
