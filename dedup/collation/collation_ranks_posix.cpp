#include "dedup/collation/collation_ranks_posix.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace dedup {

namespace {

using Element = CollationRanks::Weights;

struct ElementsCloser {
    void operator()(UCollationElements* elements) const { ucol_closeElements(elements); }
};

// The settings under which one character's weights do not depend on its neighbours.
bool SettingsAllowRanks(const UCollator* collator) {
    UErrorCode status = U_ZERO_ERROR;
    const bool plain =
        ucol_getAttribute(collator, UCOL_STRENGTH, &status) == UCOL_SECONDARY &&
        ucol_getAttribute(collator, UCOL_ALTERNATE_HANDLING, &status) == UCOL_NON_IGNORABLE &&
        ucol_getAttribute(collator, UCOL_FRENCH_COLLATION, &status) == UCOL_OFF &&
        ucol_getAttribute(collator, UCOL_CASE_LEVEL, &status) == UCOL_OFF &&
        ucol_getAttribute(collator, UCOL_NUMERIC_COLLATION, &status) == UCOL_OFF;
    return U_SUCCESS(status) && plain;
}

// Characters that a line of ranked characters may hold: assigned, in the table's ranges,
// never reordered by canonical ordering (so no normalization can touch a line made of
// them), and no vowel that ICU swaps with the consonant after it.
bool MayHaveRanks(char32_t c) {
    if (c == '\r' || c == '\n' || (c >= 0x800 && c < 0x1E00)) return false;
    return u_charType(static_cast<UChar32>(c)) != U_UNASSIGNED &&
           u_getCombiningClass(static_cast<UChar32>(c)) == 0 &&
           u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_LEAD_CANONICAL_COMBINING_CLASS) ==
               0 &&
           !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOGICAL_ORDER_EXCEPTION);
}

// Takes one character out of every contraction or prefix rule made only of candidates, so
// that a line holding it needs ICU: the weights there depend on the neighbours. The one
// taken out is the last that is not ASCII, else the last ("aa" takes out "a").
bool DropContractions(const UCollator* collator, std::vector<bool>& candidate) {
    UErrorCode status = U_ZERO_ERROR;
    icu::LocalUSetPointer contractions(uset_openEmpty());
    ucol_getContractionsAndExpansions(collator, contractions.getAlias(), nullptr, true, &status);
    if (U_FAILURE(status)) return false;
    const auto inTable = [&](UChar32 c) {
        return c >= 0 && static_cast<size_t>(c) < candidate.size();
    };
    std::vector<UChar32> drop;
    std::vector<UChar> item(64);
    for (int32_t i = 0, n = uset_getItemCount(contractions.getAlias()); i < n; ++i) {
        UChar32 start, end;
        status = U_ZERO_ERROR;
        int32_t length = uset_getItem(contractions.getAlias(), i, &start, &end, item.data(),
                                      static_cast<int32_t>(item.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            item.resize(static_cast<size_t>(length) + 1);
            status = U_ZERO_ERROR;
            length = uset_getItem(contractions.getAlias(), i, &start, &end, item.data(),
                                  static_cast<int32_t>(item.size()), &status);
        }
        if (U_FAILURE(status)) return false;
        if (length == 0) {
            for (UChar32 c = start; c <= end && inTable(c); ++c) drop.push_back(c);
            continue;
        }
        std::vector<UChar32> chars;
        bool allCandidates = true;
        for (int32_t k = 0; k < length;) {
            UChar32 c;
            U16_NEXT(item.data(), k, length, c);
            chars.push_back(c);
            allCandidates = allCandidates && inTable(c) && candidate[static_cast<size_t>(c)];
        }
        if (!allCandidates) continue;
        const auto notAscii =
            std::find_if(chars.rbegin(), chars.rend(), [](UChar32 c) { return c >= 0x80; });
        drop.push_back(notAscii != chars.rend() ? *notAscii : chars.back());
    }
    for (UChar32 c : drop) candidate[static_cast<size_t>(c)] = false;
    return true;
}

// The collation elements of one character, primary and secondary weights only (ICU hands
// them out as 32-bit halves: the high 16 bits of the primary and the high byte of the
// secondary, then a continuation with the low bits); elements ignorable at both levels
// are left out. Empty when ICU fails.
bool ElementsOf(UCollationElements* iterator, char32_t c, std::vector<Element>& elements) {
    elements.clear();
    const UChar unit = static_cast<UChar>(c);
    UErrorCode status = U_ZERO_ERROR;
    ucol_setText(iterator, &unit, 1, &status);
    bool lastWasFirstHalf = false;
    for (int32_t value; (value = ucol_next(iterator, &status)) != UCOL_NULLORDER;) {
        if (U_FAILURE(status)) return false;
        const uint32_t half = static_cast<uint32_t>(value);
        if ((half & 0xc0) == 0xc0 && lastWasFirstHalf) {
            elements.back().primary |= half >> 16;
            elements.back().secondary |= (half >> 8) & 0xff;
            lastWasFirstHalf = false;
        } else {
            elements.push_back({half & 0xffff0000u, half & 0xff00u});
            lastWasFirstHalf = true;
        }
    }
    if (U_FAILURE(status)) return false;
    elements.erase(
        std::remove_if(elements.begin(), elements.end(),
                       [](const Element& e) { return e.primary == 0 && e.secondary == 0; }),
        elements.end());
    return true;
}

// Reordered scripts (Cyrillic before Latin in Russian) permute the lead bytes of primary
// weights where ICU writes sort keys; the element iterator hands them out unpermuted. Each
// lead byte's place is read from the sort key of a character whose first weight has it; a
// lead byte seen in two places (split between reordered groups), or in none, takes its
// characters out.
bool PermuteLeadBytes(const UCollator* collator, std::vector<bool>& candidate,
                      std::vector<std::vector<Element>>& elements) {
    constexpr int kUnknown = -1, kSplit = -2;
    std::array<int, 256> placeOf;
    placeOf.fill(kUnknown);
    for (size_t c = 0; c < candidate.size(); ++c) {
        if (!candidate[c] || elements[c].empty() || elements[c][0].primary == 0) continue;
        const UChar unit = static_cast<UChar>(c);
        uint8_t key[64];
        if (ucol_getSortKey(collator, &unit, 1, key, sizeof key) < 2) return false;
        int& place = placeOf[elements[c][0].primary >> 24];
        if (place == kUnknown) {
            place = key[0];
        } else if (place != key[0]) {
            place = kSplit;
        }
    }
    for (size_t c = 0; c < candidate.size(); ++c) {
        for (Element& e : elements[c]) {
            if (e.primary == 0) continue;
            const int place = placeOf[e.primary >> 24];
            if (place < 0) {
                candidate[c] = false;
                break;
            }
            e.primary = static_cast<uint32_t>(place) << 24 | (e.primary & 0xffffff);
        }
    }
    return true;
}

// Each candidate's elements (by code point); characters of too many elements, or whose
// elements ICU cannot tell, stop being candidates.
bool ReadElements(const UCollator* collator, std::vector<bool>& candidate,
                  std::vector<std::vector<Element>>& elements) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollationElements, ElementsCloser> iterator(
        ucol_openElements(collator, nullptr, 0, &status));
    if (U_FAILURE(status)) return false;
    elements.assign(candidate.size(), {});
    for (size_t c = 0; c < candidate.size(); ++c) {
        if (!candidate[c]) continue;
        if (!ElementsOf(iterator.get(), static_cast<char32_t>(c), elements[c]) ||
            elements[c].size() > CollationRanks::kMaxElements)
            candidate[c] = false;
    }
    return true;
}

}  // namespace

std::unique_ptr<const CollationRanks> ReadCollationRanks(const UCollator* collator,
                                                         const CollationRanks::ByteTable* bytes) {
    if (!SettingsAllowRanks(collator)) return nullptr;
    std::vector<bool> candidate(CollationRanks::kTableEnd);
    for (char32_t c = 0; c < CollationRanks::kTableEnd; ++c) candidate[c] = MayHaveRanks(c);
    std::vector<std::vector<Element>> elements;
    if (!DropContractions(collator, candidate) || !ReadElements(collator, candidate, elements) ||
        !PermuteLeadBytes(collator, candidate, elements))
        return nullptr;

    std::vector<uint8_t> buffer(256);
    const CollationRanks::SortKeyOf sortKey = [&](std::u16string_view text, std::string& key) {
        for (;;) {
            const int32_t length =
                ucol_getSortKey(collator, text.data(), static_cast<int32_t>(text.size()),
                                buffer.data(), static_cast<int32_t>(buffer.size()));
            if (length <= 0) return false;
            if (static_cast<size_t>(length) <= buffer.size()) {
                key.assign(reinterpret_cast<const char*>(buffer.data()),
                           static_cast<size_t>(length));
                return true;
            }
            buffer.resize(static_cast<size_t>(length));
        }
    };
    return CollationRanks::Make(std::move(candidate), elements, sortKey, bytes);
}

}  // namespace dedup
