#pragma once
// The legacy code page of a language: the one Windows takes as its ANSI code page for it,
// in which lists saved by older Windows programs are written. Lines that are not valid
// UTF-8 are read in it for collation (see LineCollator).

#include <string_view>

namespace dedup {

// The code page for a collation name ("ru_RU", "sr_Latn_RS", "zh-TW"), or 0 for the root
// collation and languages without one.
int LegacyCodePage(std::string_view collationName);

}  // namespace dedup
