#include "collation_ranks.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <string>

namespace dedup {

namespace {

// At most so many collation elements per character; more go to ICU.
constexpr size_t kMaxElements = 4;

struct Element {
    uint32_t primary;
    uint32_t secondary;
};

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

int Sign(int value) {
    return (value > 0) - (value < 0);
}

}  // namespace

// Walks the collation elements of a covered line, one level at a time.
class CollationRanks::Reader {
public:
    Reader(const CollationRanks& ranks, std::string_view line) : ranks_(ranks), line_(line) {}

    // The next non-zero rank of the level (0 primary, 1 secondary); 0 at the end.
    uint32_t Next(int level) {
        for (;;) {
            while (left_ > 0) {
                const uint32_t element = *pending_++;
                --left_;
                const uint32_t rank = level == 0 ? element >> 8 : element & 0xff;
                if (rank != 0) return rank;
            }
            if (i_ >= line_.size()) return 0;
            const Entry& entry = ranks_.EntryOf(ranks_.Next(line_, i_));
            if (entry.form == kSingle) {
                const uint32_t rank = level == 0 ? entry.value : entry.secondary;
                if (rank != 0) return rank;
            } else {
                pending_ = &ranks_.expansions_[entry.value];
                left_ = entry.secondary;
            }
        }
    }

private:
    const CollationRanks& ranks_;
    std::string_view line_;
    size_t i_ = 0;
    const uint32_t* pending_ = nullptr;
    int left_ = 0;
};

// The character at line[i], advancing i past it; kTableEnd or beyond for what has no entry
// (bad UTF-8 included). Only sequences of up to three bytes can have one.
inline char32_t CollationRanks::Next(std::string_view line, size_t& i) const {
    const unsigned char byte = static_cast<unsigned char>(line[i]);
    if (!utf8_) {
        ++i;
        return bytes_[byte];
    }
    if (byte < 0x80) {
        ++i;
        return byte;
    }
    const size_t left = line.size() - i;
    const auto continuation = [&](size_t k) {
        return (static_cast<unsigned char>(line[i + k]) & 0xc0) == 0x80;
    };
    const auto low6 = [&](size_t k) { return static_cast<char32_t>(line[i + k] & 0x3f); };
    if (byte >= 0xc2 && byte <= 0xdf && left >= 2 && continuation(1)) {
        const char32_t c = static_cast<char32_t>(byte & 0x1f) << 6 | low6(1);
        i += 2;
        return c;
    }
    if ((byte == 0xe1 || byte == 0xe2) && left >= 3 && continuation(1) && continuation(2)) {
        const char32_t c = static_cast<char32_t>(byte & 0x0f) << 12 | low6(1) << 6 | low6(2);
        i += 3;
        return c;
    }
    ++i;
    return kTableEnd;
}

bool CollationRanks::Covers(std::string_view line) const {
    if (line.size() > kMaxCollatedBytes) return false;
    for (size_t i = 0; i < line.size();) {
        if (EntryOf(Next(line, i)).form == kNone) return false;
    }
    return true;
}

uint32_t CollationRanks::PackPrimaries(std::string_view line, uint32_t from,
                                       uint64_t& prefix) const {
    uint64_t packed = 0;
    int count = 0;
    size_t i = from;
    while (i < line.size()) {
        size_t next = i;
        const Entry& entry = EntryOf(Next(line, next));
        if (entry.form == kSingle) {
            if (entry.value != 0) {
                if (count == slots_) break;
                packed = packed << bits_ | entry.value;
                ++count;
            }
        } else {
            if (count + (entry.form - kExpansion) > slots_) break;
            for (int k = 0; k < entry.secondary; ++k) {
                if (const uint32_t rank = expansions_[entry.value + k] >> 8) {
                    packed = packed << bits_ | rank;
                    ++count;
                }
            }
        }
        i = next;
    }
    prefix = count == 0 ? 0 : packed << (64 - bits_ * count);
    return static_cast<uint32_t>(i);
}

int CollationRanks::Compare(std::string_view a, std::string_view b) const {
    Reader first(*this, a), second(*this, b);
    for (;;) {
        const uint32_t x = first.Next(0), y = second.Next(0);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return CompareSecondaries(a, b);
    }
}

int CollationRanks::CompareSecondaries(std::string_view a, std::string_view b) const {
    Reader first(*this, a), second(*this, b);
    for (;;) {
        const uint32_t x = first.Next(1), y = second.Next(1);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

// Primary ranks, a 0, then secondary ranks: compared as a sequence, the order of Compare.
std::vector<uint16_t> CollationRanks::RankSequence(std::u16string_view text) const {
    std::vector<uint16_t> primaries, secondaries;
    for (char16_t c : text) {
        const Entry& entry = EntryOf(c);
        auto add = [&](uint32_t primary, uint32_t secondary) {
            if (primary != 0) primaries.push_back(static_cast<uint16_t>(primary));
            if (secondary != 0) secondaries.push_back(static_cast<uint16_t>(secondary));
        };
        if (entry.form == kSingle) {
            add(entry.value, entry.secondary);
        } else {
            for (int k = 0; k < entry.secondary; ++k) {
                const uint32_t element = expansions_[entry.value + k];
                add(element >> 8, element & 0xff);
            }
        }
    }
    primaries.push_back(0);
    primaries.insert(primaries.end(), secondaries.begin(), secondaries.end());
    return primaries;
}

std::unique_ptr<const CollationRanks> CollationRanks::Build(const UCollator* collator,
                                                            const ByteTable* bytes) {
    if (!SettingsAllowRanks(collator)) return nullptr;
    std::vector<bool> candidate(kTableEnd);
    for (char32_t c = 0; c < kTableEnd; ++c) candidate[c] = MayHaveRanks(c);
    if (!DropContractions(collator, candidate)) return nullptr;

    // Each candidate's elements; dense ranks of the weights that occur.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollationElements, ElementsCloser> iterator(
        ucol_openElements(collator, nullptr, 0, &status));
    if (U_FAILURE(status)) return nullptr;
    std::vector<std::vector<Element>> elements(kTableEnd);
    std::vector<uint32_t> primaries, secondaries;
    for (char32_t c = 0; c < kTableEnd; ++c) {
        if (!candidate[c]) continue;
        std::vector<Element>& mine = elements[c];
        const auto primaryCount = [&] {
            return std::count_if(mine.begin(), mine.end(),
                                 [](const Element& e) { return e.primary != 0; });
        };
        if (!ElementsOf(iterator.get(), c, mine) || mine.size() > kMaxElements ||
            primaryCount() > static_cast<long>(kMaxElements)) {
            candidate[c] = false;
            continue;
        }
    }
    if (!PermuteLeadBytes(collator, candidate, elements)) return nullptr;
    for (char32_t c = 0; c < kTableEnd; ++c) {
        if (!candidate[c]) continue;
        for (const Element& e : elements[c]) {
            if (e.primary != 0) primaries.push_back(e.primary);
            if (e.secondary != 0) secondaries.push_back(e.secondary);
        }
    }
    for (auto* weights : {&primaries, &secondaries}) {
        std::sort(weights->begin(), weights->end());
        weights->erase(std::unique(weights->begin(), weights->end()), weights->end());
    }
    if (primaries.size() >= 0xffff || secondaries.size() >= 0xff) return nullptr;
    const auto rankOf = [](const std::vector<uint32_t>& weights, uint32_t weight) -> uint32_t {
        if (weight == 0) return 0;
        return static_cast<uint32_t>(std::lower_bound(weights.begin(), weights.end(), weight) -
                                     weights.begin() + 1);
    };

    std::unique_ptr<CollationRanks> ranks(new CollationRanks());
    ranks->utf8_ = bytes == nullptr;
    if (bytes != nullptr) ranks->bytes_ = *bytes;
    ranks->bits_ = 1;
    while ((size_t{1} << ranks->bits_) <= primaries.size()) ++ranks->bits_;
    ranks->slots_ = 64 / ranks->bits_;
    ranks->lastSlotMask_ = ((uint64_t{1} << ranks->bits_) - 1)
                           << (64 - ranks->bits_ * ranks->slots_);
    ranks->entries_.assign(kTableEnd + 1, Entry{0, 0, kNone});
    for (char32_t c = 0; c < kTableEnd; ++c) {
        if (!candidate[c]) continue;
        const std::vector<Element>& mine = elements[c];
        Entry& entry = ranks->entries_[c];
        if (mine.size() <= 1) {
            const Element e = mine.empty() ? Element{0, 0} : mine[0];
            entry = {static_cast<uint16_t>(rankOf(primaries, e.primary)),
                     static_cast<uint8_t>(rankOf(secondaries, e.secondary)), kSingle};
            continue;
        }
        if (ranks->expansions_.size() + mine.size() > 0xffff) {
            candidate[c] = false;
            continue;
        }
        int primaryCount = 0;
        entry.value = static_cast<uint16_t>(ranks->expansions_.size());
        entry.secondary = static_cast<uint8_t>(mine.size());
        for (const Element& e : mine) {
            primaryCount += e.primary != 0;
            ranks->expansions_.push_back(rankOf(primaries, e.primary) << 8 |
                                         rankOf(secondaries, e.secondary));
        }
        entry.form = static_cast<uint8_t>(kExpansion + primaryCount);
    }

    // The proof: every candidate alone, doubled, and on either side of a Latin and a
    // Cyrillic letter, plus random strings of candidates, ordered by ICU's sort keys,
    // must stand in the same order by their ranks. A character that breaks it loses its
    // ranks.
    std::vector<char16_t> covered;
    for (char32_t c = 0; c < kTableEnd; ++c) {
        if (candidate[c]) covered.push_back(static_cast<char16_t>(c));
    }
    std::vector<char16_t> probes;
    for (char16_t p : {u'a', u'\u0435'}) {
        if (candidate[p]) probes.push_back(p);
    }
    std::vector<std::u16string> samples{std::u16string()};
    for (char16_t c : covered) {
        samples.push_back({c});
        samples.push_back({c, c});
        for (char16_t p : probes) {
            samples.push_back({c, p});
            samples.push_back({p, c});
        }
    }
    std::mt19937 random(1);
    for (int i = 0; i < 3000 && !covered.empty(); ++i) {
        std::u16string sample(2 + random() % 3, u' ');
        for (char16_t& c : sample) c = covered[random() % covered.size()];
        samples.push_back(sample);
    }
    std::vector<uint8_t> keyBuffer(256);
    for (int round = 0;; ++round) {
        std::vector<std::string> keys;
        std::vector<std::vector<uint16_t>> sequences;
        std::vector<size_t> kept;
        for (size_t s = 0; s < samples.size(); ++s) {
            const std::u16string& sample = samples[s];
            if (!std::all_of(sample.begin(), sample.end(),
                             [&](char16_t c) { return candidate[c]; }))
                continue;
            int32_t length =
                ucol_getSortKey(collator, sample.data(), static_cast<int32_t>(sample.size()),
                                keyBuffer.data(), static_cast<int32_t>(keyBuffer.size()));
            if (length <= 0 || static_cast<size_t>(length) > keyBuffer.size()) return nullptr;
            keys.emplace_back(reinterpret_cast<const char*>(keyBuffer.data()),
                              static_cast<size_t>(length));
            sequences.push_back(ranks->RankSequence(sample));
            kept.push_back(s);
        }
        std::vector<size_t> order(keys.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return keys[a] < keys[b]; });
        std::vector<char16_t> broken;
        for (size_t i = 1; i < order.size(); ++i) {
            const size_t a = order[i - 1], b = order[i];
            const int byKey = Sign(keys[a].compare(keys[b]));
            const int byRank = sequences[a] < sequences[b] ? -1 : (sequences[b] < sequences[a]);
            if (byKey == byRank) continue;
            for (size_t s : {kept[a], kept[b]}) {
                const std::u16string& sample = samples[s];
                const bool onlyProbes = std::all_of(sample.begin(), sample.end(), [&](char16_t c) {
                    return std::find(probes.begin(), probes.end(), c) != probes.end();
                });
                for (char16_t c : sample) {
                    if (onlyProbes || std::find(probes.begin(), probes.end(), c) == probes.end())
                        broken.push_back(c);
                }
            }
        }
        if (broken.empty()) break;
        if (round == 3) return nullptr;
        for (char16_t c : broken) {
            candidate[c] = false;
            ranks->entries_[c] = Entry{0, 0, kNone};
        }
    }
    return ranks;
}

}  // namespace dedup
