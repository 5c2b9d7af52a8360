#pragma once
// The rank table of the Windows build: collation elements read from the system's sort keys
// of single characters (LCMapStringEx) for one locale and set of comparison flags, proven
// against its sort keys (CollationRanks::Make).
//
// A sort key of the system holds its sections one after the other, each ended by a 01
// byte: the alphabetic weights (two bytes an element: script and weight), the diacritic
// weights (a byte an element, the trailing minimal ones left out), the case weights, the
// weights of width and kana, and the special weights of what the word sort holds apart
// (hyphens, apostrophes: they count only after the rest of the line). A character ranks as
// its alphabetic weights (primary) and diacritic weights (secondary) when nothing else in
// its key has weight; one whose key is a special weight's entry alone ranks as a special
// character (CollationRanks), when every such entry is of the form read: a code of its
// place, counting the alphabetic elements before it by one, then its weight. No ranks for
// what has case or other weights, for what the collation ignores or gives no alphabetic
// weight (combining marks add their diacritic to the letter before them), and for one
// character of each pair the system reads together (Danish "aa", Hungarian "cs", Spanish
// "ch"): their lines go by the system's sort keys.

#include <memory>

#include "dedup/collation/collation_ranks.h"

namespace dedup {

// The table for lines in UTF-8 under the locale (a system locale name, L"" the invariant
// one) and the comparison flags of LCMapStringEx and CompareStringEx; null when the system
// fails, its keys are of another form, or no character keeps ranks. Throws std::bad_alloc.
std::unique_ptr<const CollationRanks> ReadCollationRanks(const wchar_t* locale,
                                                         unsigned long flags);

}  // namespace dedup
