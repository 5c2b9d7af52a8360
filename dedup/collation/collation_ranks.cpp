/*
 * Builds a table of dense ranks from the platform's collation elements, tests it against the
 * platform's sort keys and then orders lines with it. Make drives the building: FromElements fills
 * entries_ and expansions_, and Prove drops characters until a round of samples shows no
 * disagreement. Lines are read in two ways that have to yield the same primary sequence, rank by
 * rank through Reader and in 64-bit pieces through PackPrimaries, and both rest on Next to decode
 * a character. Entries change after FromElements only by drops within Prove, so a finished table
 * keeps its ranks.
 */
#include "dedup/collation/collation_ranks.h"

#include <algorithm>
#include <numeric>
#include <random>

namespace dedup {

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
                // An element keeps its primary rank above the low eight bits and its secondary
                // rank in them: 0x0502 is primary 5 and secondary 2.
                const uint32_t rank = level == 0 ? element >> 8 : element & 0xff;
                // Zeros are skipped, so an accent without a primary rank leaves no gap at level 0,
                // and a returned 0 can only mean the end of the line.
                if (rank != 0) return rank;
            }
            if (i_ >= line_.size()) return 0;
            // A special character matches neither form below and is passed over, so it leaves no
            // trace at either level and waits for CompareSpecials.
            const Entry& entry = ranks_.EntryOf(ranks_.Next(line_, i_));
            if (entry.form == kSingle) {
                const uint32_t rank = level == 0 ? entry.value : entry.secondary;
                if (rank != 0) return rank;
            } else if (entry.form == kExpansion) {
                // Points into expansions_, which must not grow while a Reader is in use; elements
                // left over are given out by later calls.
                pending_ = &ranks_.expansions_[entry.value];
                left_ = entry.secondary;
            }  // no character without ranks reaches here: callers compare covered lines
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
        // U+FFFD, for a byte with no character, lies past kTableEnd, so EntryOf gives it the entry
        // without ranks.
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
    // Leads 0xc0 and 0xc1 could only begin overlong forms and are refused. For "ß", bytes c3 9f,
    // the result is 3 << 6 | 0x1f, which is 0xdf.
    if (byte >= 0xc2 && byte <= 0xdf && left >= 2 && continuation(1)) {
        const char32_t c = static_cast<char32_t>(byte & 0x1f) << 6 | low6(1);
        i += 2;
        return c;
    }
    // These leads reach U+1000 to U+2FFF; what lies at kTableEnd or beyond is left to EntryOf.
    // "…", bytes e2 80 a6, gives 0x2000 | 0x26, which is 0x2026.
    if ((byte == 0xe1 || byte == 0xe2) && left >= 3 && continuation(1) && continuation(2)) {
        const char32_t c = static_cast<char32_t>(byte & 0x0f) << 12 | low6(1) << 6 | low6(2);
        i += 3;
        return c;
    }
    // One byte is passed over, so that a caller's loop moves on even through bad input.
    ++i;
    return kTableEnd;
}

bool CollationRanks::Covers(std::string_view line) const {
    // Byte positions must fit the 27 low bits of a PackPrimaries cursor, so the length is tested
    // before anything is read. An empty line is covered.
    if (line.size() > kMaxCollatedBytes) return false;
    for (size_t i = 0; i < line.size();) {
        const uint8_t form = EntryOf(Next(line, i)).form;
        if (form == kNone || (form == kSpecial && line.size() > kMaxSpecialLineBytes)) return false;
    }
    return true;
}

uint32_t CollationRanks::PackPrimaries(std::string_view line, uint32_t from,
                                       uint64_t& prefix) const {
    uint64_t packed = 0;
    int count = 0;
    // A cursor of 3 | 1 << 27 means byte 3, with one element of its character already dealt with.
    size_t i = CursorByte(from);
    uint32_t packedElements = from >> kCursorElementShift;
    const auto finish = [&](uint32_t cursor) {
        // Ranks move to the top of the word so that integers compare as sequences do: 5 then 7 in
        // 16-bit slots becomes 0x0005000700000000. With no rank the shift would be 64, which is
        // undefined, hence the separate zero.
        prefix = count == 0 ? 0 : packed << (64 - bits_ * count);
        return cursor;
    };
    // The count of elements already dealt with applies to the first character alone and is cleared
    // after it.
    for (; i < line.size(); packedElements = 0) {
        size_t next = i;
        const Entry& entry = EntryOf(Next(line, next));
        if (entry.form == kSingle) {
            if (entry.value != 0) {
                // A full prefix stops at the next non-zero rank, not as soon as the last slot is
                // filled. Characters without a primary rank are thus passed over first, and the
                // cursor reaches the line's end when no primary rank is left.
                if (count == slots_) return finish(static_cast<uint32_t>(i));
                packed = packed << bits_ | entry.value;
                ++count;
            }
        } else if (entry.form == kExpansion) {
            // An expansion is cut where the prefix is full, and goes on from there.
            for (uint32_t k = packedElements; k < entry.secondary; ++k) {
                // Take four slots and three ASCII letters followed by "æ" as a and e: the a fills
                // the last slot, k = 1 finds the prefix full, and the cursor 3 | 1 << 27 makes the
                // next call begin with the e.
                const uint32_t rank = expansions_[entry.value + k] >> 8;
                if (rank == 0) continue;
                if (count == slots_)
                    return finish(static_cast<uint32_t>(i) | k << kCursorElementShift);
                packed = packed << bits_ | rank;
                ++count;
            }
        }
        i = next;
    }
    return finish(static_cast<uint32_t>(i));
}

int CollationRanks::Compare(std::string_view a, std::string_view b) const {
    Reader first(*this, a), second(*this, b);
    for (;;) {
        const uint32_t x = first.Next(0), y = second.Next(0);
        // An ended line reads as 0, below any rank, which puts the shorter sequence first.
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return CompareBeyondPrimaries(a, b);
    }
}

// Counts on the primary ranks being equal already, and reads both lines again from their start.
int CollationRanks::CompareBeyondPrimaries(std::string_view a, std::string_view b) const {
    Reader first(*this, a), second(*this, b);
    for (;;) {
        const uint32_t x = first.Next(1), y = second.Next(1);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return hasSpecials_ ? CompareSpecials(a, b) : 0;
    }
}

int CollationRanks::PrimaryCount(const Entry& entry) const {
    if (entry.form == kSingle) return entry.value != 0;
    int count = 0;
    for (int k = 0; entry.form == kExpansion && k < entry.secondary; ++k)
        count += (expansions_[entry.value + k] >> 8) != 0;
    return count;
}

int CollationRanks::CompareSpecials(std::string_view a, std::string_view b) const {
    // The next special character of a line from i, its rank (0 at the line's end), with
    // the primary elements before it counted into before.
    const auto next = [this](std::string_view line, size_t& i, uint32_t& before) -> uint32_t {
        while (i < line.size()) {
            const Entry& entry = EntryOf(Next(line, i));
            if (entry.form == kSpecial) return entry.value;
            before += PrimaryCount(entry);
        }
        return 0;
    };
    size_t i = 0, j = 0;
    // The counts run from the line's start and are not reset between special characters.
    uint32_t beforeA = 0, beforeB = 0;
    for (;;) {
        const uint32_t x = next(a, i, beforeA), y = next(b, j, beforeB);
        // Tested before the counts, since at a line's end the count also includes the elements
        // after its last special character. The line that runs out first sorts first.
        if (x == 0 || y == 0) return (x != 0) - (y != 0);
        // With the hyphen special, "co-op" and "coo-p" have counts 2 and 3: the first line sorts
        // first, unless moreBeforeFirst_ is set, which puts the second one first.
        if (beforeA != beforeB) return (beforeA > beforeB) == moreBeforeFirst_ ? -1 : 1;
        if (x != y) return x < y ? -1 : 1;
    }
}

int CollationRanks::CompareByPrefixes(std::string_view a, std::string_view b) const {
    uint32_t atA = 0, atB = 0;
    for (;;) {
        uint64_t x, y;
        atA = PackPrimaries(a, atA, x);
        atB = PackPrimaries(b, atB, y);
        if (x != y) return x < y ? -1 : 1;
        // The prefixes are equal here, so testing one is enough. Ranks that fill the last slot
        // exactly need another round, in which an ended line packs as zero.
        if ((x & lastSlotMask_) == 0) return CompareBeyondPrimaries(a, b);
    }
}

// The value 0 needs a code besides the ranks, so 300 ranks take 9 bits. That gives 7 slots and
// leaves the lowest bit of a prefix unused; lastSlotMask_ is then 0x1ff << 1.
void CollationRanks::SetSlots(size_t primaryRanks) {
    bits_ = 1;
    while ((size_t{1} << bits_) <= primaryRanks) ++bits_;
    slots_ = 64 / bits_;
    lastSlotMask_ = ((uint64_t{1} << bits_) - 1) << (64 - bits_ * slots_);
}

std::string CollationRanks::Utf8(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xe0 | c >> 12);
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

std::vector<char32_t> CollationRanks::PackedWrong(char32_t filler) const {
    std::vector<char32_t> wrong;
    const uint64_t slotMask = (uint64_t{1} << bits_) - 1;
    for (char32_t c = 0; c < kTableEnd; ++c) {
        if (entries_[c].form == kNone) continue;
        const std::string character = Utf8(std::u16string(1, static_cast<char16_t>(c)));
        const std::string fill = Utf8(std::u16string(1, static_cast<char16_t>(filler)));
        // Only a character of two primary ranks or more can be cut; the rest are tried
        // where a prefix starts and ends.
        int primaries = entries_[c].form == kSingle && entries_[c].value != 0;
        for (int k = 0; entries_[c].form == kExpansion && k < entries_[c].secondary; ++k)
            primaries += (expansions_[entries_[c].value + k] >> 8) != 0;
        for (int offset = 0; offset <= slots_; ++offset) {
            if (primaries < 2 && offset > 0 && offset < slots_ - 1) continue;
            std::string line;
            for (int k = 0; k < offset; ++k) line += fill;
            line += character;
            // This run fills the rest of the first prefix and makes a second call necessary, so
            // resuming from a cursor is tested too.
            for (int k = 0; k < slots_; ++k) line += fill;

            std::vector<uint32_t> whole;
            Reader reader(*this, line);
            while (const uint32_t rank = reader.Next(0)) whole.push_back(rank);

            // The packed prefixes, read back slot by slot: the same sequence, zeros only
            // after its end, and the cursor at the line's end exactly when it has ended.
            std::vector<uint32_t> packed;
            bool right = true, ended = false;
            uint32_t cursor = 0;
            // Bounded, so that a cursor that never reaches the end cannot loop forever; a line not
            // ended by then counts as wrong.
            for (size_t round = 0; right && !ended && round <= whole.size() + 1; ++round) {
                uint64_t prefix;
                const uint32_t next = PackPrimaries(line, cursor, prefix);
                for (int slot = 0; slot < slots_; ++slot) {
                    const uint32_t rank = (prefix >> (64 - bits_ * (slot + 1))) & slotMask;
                    if (rank != 0 && ended) right = false;
                    if (rank == 0) ended = true;
                    if (rank != 0) packed.push_back(rank);
                }
                // A prefix with a zero slot must leave the cursor at the line's end, and a full
                // one must have moved it. When the ranks end exactly with a prefix, the all-zero
                // prefix after it is what sets ended.
                right = right && (ended ? next == line.size() : next != cursor);
                cursor = next;
            }
            if (!right || !ended || packed != whole) {
                wrong.push_back(c);
                break;
            }
        }
    }
    return wrong;
}

std::unique_ptr<CollationRanks> CollationRanks::FromElements(
    std::vector<bool> candidate, const std::vector<std::vector<Weights>>& elements,
    const Specials* specials) {
    // A weight alone does not make a character special: one that also has collation elements is
    // ranked by those.
    const auto special = [&](char32_t c) {
        return specials != nullptr && c < specials->weights.size() && specials->weights[c] != 0 &&
               elements[c].empty();
    };
    std::vector<uint32_t> primaries, secondaries, specialWeights;
    for (char32_t c = 0; c < kTableEnd; ++c) {
        if (candidate[c] && elements[c].size() > kMaxElements) candidate[c] = false;
        if (!candidate[c]) continue;
        if (special(c)) specialWeights.push_back(specials->weights[c]);
        for (const Weights& e : elements[c]) {
            if (e.primary != 0) primaries.push_back(e.primary);
            if (e.secondary != 0) secondaries.push_back(e.secondary);
        }
    }
    for (auto* weights : {&primaries, &secondaries, &specialWeights}) {
        std::sort(weights->begin(), weights->end());
        weights->erase(std::unique(weights->begin(), weights->end()), weights->end());
    }
    // Ranks run from 1 to the number of weights and must fit 16 and 8 bits, with 0 kept for no
    // weight.
    if (primaries.size() >= 0xffff || secondaries.size() >= 0xff) return nullptr;
    // Too many special weights cost the special characters their entries, not the whole table.
    if (specialWeights.size() >= 0xffff) specialWeights.clear();
    // With weights 10, 20 and 40, weight 20 stands at index 1 and gets rank 2. The weight must be
    // in the list, since lower_bound would give a place to a missing one too.
    const auto rankOf = [](const std::vector<uint32_t>& weights, uint32_t weight) -> uint32_t {
        if (weight == 0) return 0;
        return static_cast<uint32_t>(std::lower_bound(weights.begin(), weights.end(), weight) -
                                     weights.begin() + 1);
    };

    std::unique_ptr<CollationRanks> ranks(new CollationRanks());
    ranks->SetSlots(primaries.size());
    ranks->hasSpecials_ = !specialWeights.empty();
    ranks->moreBeforeFirst_ = specials != nullptr && specials->moreBeforeFirst;
    // The extra entry at kTableEnd stays without ranks and answers in EntryOf for whatever lies
    // outside the table.
    ranks->entries_.assign(kTableEnd + 1, Entry{0, 0, kNone});
    for (char32_t c = 0; c < kTableEnd; ++c) {
        if (!candidate[c]) continue;
        const std::vector<Weights>& mine = elements[c];
        Entry& entry = ranks->entries_[c];
        if (special(c)) {
            if (ranks->hasSpecials_)
                entry = {static_cast<uint16_t>(rankOf(specialWeights, specials->weights[c])), 0,
                         kSpecial};
            continue;
        }
        // A character with no element that is not special still counts as covered: both its ranks
        // are 0, and the readers pass over it.
        if (mine.size() <= 1) {
            const Weights e = mine.empty() ? Weights{0, 0} : mine[0];
            entry = {static_cast<uint16_t>(rankOf(primaries, e.primary)),
                     static_cast<uint8_t>(rankOf(secondaries, e.secondary)), kSingle};
            continue;
        }
        // An expansion's index has to fit the 16 bits of value; a character that would go past
        // that stays without ranks.
        if (ranks->expansions_.size() + mine.size() > 0xffff) continue;
        entry = {static_cast<uint16_t>(ranks->expansions_.size()),
                 static_cast<uint8_t>(mine.size()), kExpansion};
        for (const Weights& e : mine) {
            ranks->expansions_.push_back(rankOf(primaries, e.primary) << 8 |
                                         rankOf(secondaries, e.secondary));
        }
    }
    return ranks;
}

// A drop can take away the character found earlier, so Samples and DropMisordered ask again
// instead of keeping it.
char32_t CollationRanks::Filler() const {
    const auto plainLetter = [&](char32_t c) {
        return entries_[c].form == kSingle && entries_[c].value != 0;
    };
    if (plainLetter('a')) return 'a';
    for (char32_t c = 0; c < kTableEnd; ++c) {
        if (plainLetter(c)) return c;
    }
    return 0;
}

std::vector<char16_t> CollationRanks::LetterOfRank() const {
    std::vector<char16_t> letterOf(size_t{1} << bits_);
    for (char32_t c = 0; c < kTableEnd; ++c) {
        const Entry& entry = entries_[c];
        // The lowest code point with a rank wins. A rank may be left without a letter, and its 0
        // then tells Samples that an expansion cannot be written out.
        if (entry.form == kSingle && entry.value != 0 && letterOf[entry.value] == 0)
            letterOf[entry.value] = static_cast<char16_t>(c);
    }
    return letterOf;
}

std::vector<std::u16string> CollationRanks::Samples() const {
    std::vector<char16_t> covered;
    for (char32_t c = 0; c < kTableEnd; ++c) {
        if (entries_[c].form != kNone) covered.push_back(static_cast<char16_t>(c));
    }
    std::vector<char16_t> probes;
    for (char16_t p : {u'a', u'\u0435'}) {
        if (entries_[p].form != kNone) probes.push_back(p);
    }
    const char16_t filler = static_cast<char16_t>(Filler());
    const std::vector<char16_t> letterOf = LetterOfRank();

    // Starts with the empty line, which by ranks ties with a character whose ranks are all 0.
    std::vector<std::u16string> samples{std::u16string()};
    for (char16_t c : covered) {
        samples.push_back({c});
        samples.push_back({c, c});
        for (char16_t p : probes) {
            samples.push_back({c, p});
            samples.push_back({p, c});
        }
        const Entry& entry = entries_[c];
        if (entry.form != kExpansion || filler == 0) continue;
        // The expansion written out: its primary ranks as letters, then one fewer.
        std::u16string written;
        for (int k = 0; k < entry.secondary; ++k) {
            const uint32_t rank = expansions_[entry.value + k] >> 8;
            if (rank != 0) written += letterOf[rank];
        }
        const bool writable = written.find(u'\0') == std::u16string::npos;
        // Only a character of two primary ranks or more can stand across a slot boundary;
        // others are tried at the line's start and at the prefix's end.
        const bool crosses = written.size() > 1;
        for (int offset = 0; offset <= slots_; ++offset) {
            if (!crosses && offset > 0 && offset < slots_ - 1) continue;
            const std::u16string before(static_cast<size_t>(offset), filler);
            samples.push_back(before + c);
            samples.push_back(before + c + filler);
            if (!writable) continue;
            samples.push_back(before + written);
            samples.push_back(before + written + filler);
            if (written.size() > 1)
                samples.push_back(before + written.substr(0, written.size() - 1));
        }
    }
    // Random strings across two prefixes and more.
    std::mt19937 random(1);
    // The fixed seed gives the same strings for the same table on each run. With four slots the
    // lengths go from 2 to 11.
    for (int i = 0; i < 3000 && !covered.empty(); ++i) {
        std::u16string sample(2 + random() % (2 * slots_ + 2), u' ');
        for (char16_t& c : sample) c = covered[random() % covered.size()];
        samples.push_back(sample);
    }
    if (hasSpecials_ && filler != 0) AddSpecialSamples(covered, filler, samples);
    return samples;
}

void CollationRanks::AddSpecialSamples(const std::vector<char16_t>& covered, char16_t filler,
                                       std::vector<std::u16string>& samples) const {
    // Up to two letters with primary ranks other than the filler's join it, so that the random
    // lines need not repeat a single letter.
    std::vector<char16_t> specials, letters{filler};
    for (char16_t c : covered) {
        if (entries_[c].form == kSpecial) specials.push_back(c);
        if (letters.size() < 3 && entries_[c].form == kSingle && entries_[c].value != 0 &&
            entries_[c].value != entries_[filler].value)
            letters.push_back(c);
    }
    if (specials.empty()) return;  // all dropped by an earlier round of the proof
    // Each special character at every place up to past a prefix, doubled, and before each
    // other one a letter later: which of two at different places comes first.
    for (char16_t s : specials) {
        for (int before = 0; before <= slots_ + 1; ++before) {
            const std::u16string head(static_cast<size_t>(before), filler);
            samples.push_back(head + s);
            samples.push_back(head + s + filler);
            samples.push_back(head + s + s);
            for (char16_t t : specials) samples.push_back(head + s + filler + t);
        }
    }
    // After and before every character, which counts its elements before the next one.
    const char16_t first = specials.front();
    for (char16_t c : covered) {
        samples.push_back({c, first, filler});
        samples.push_back({first, c});
        samples.push_back({filler, c, first});
    }
    // Random strings of few letters and the special characters: lines that tie at both
    // levels and differ only in those.
    std::vector<char16_t> alphabet = letters;
    alphabet.insert(alphabet.end(), specials.begin(), specials.end());
    std::mt19937 random(2);
    for (int i = 0; i < 4000; ++i) {
        std::u16string sample(1 + random() % (2 * slots_ + 2), u' ');
        for (char16_t& c : sample) {
            // Half of the draws are from the letters alone, which keeps special characters below
            // half of a line on average.
            c = random() % 2 == 0 ? letters[random() % letters.size()]
                                  : alphabet[random() % alphabet.size()];
        }
        samples.push_back(sample);
    }
}

int CollationRanks::DropMisordered(const std::vector<std::u16string>& samples,
                                   const SortKeyOf& sortKey) {
    // Characters that stand in for others (a probe beside each character, the filler
    // before it, the letters an expansion is written out with) are blamed only for
    // samples made of them alone; each of those has samples of its own.
    std::vector<bool> trusted(kTableEnd);
    for (char16_t p : {u'a', u'\u0435', static_cast<char16_t>(Filler())}) trusted[p] = true;
    const std::vector<char16_t> letterOf = LetterOfRank();
    for (const Entry& entry : entries_) {
        for (int k = 0; entry.form == kExpansion && k < entry.secondary; ++k)
            trusted[letterOf[expansions_[entry.value + k] >> 8]] = true;
    }
    // Index 0 stands for a missing filler or a rank without a letter, and may have been marked
    // above.
    trusted[0] = false;
    std::vector<std::string> keys, lines;
    std::vector<const std::u16string*> kept;
    std::string key;
    for (const std::u16string& sample : samples) {
        if (!std::all_of(sample.begin(), sample.end(),
                         [&](char16_t c) { return entries_[c].form != kNone; }))
            continue;
        if (!sortKey(sample, key)) return -1;
        keys.push_back(key);
        lines.push_back(Utf8(sample));
        kept.push_back(&sample);
    }
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });

    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    std::vector<char16_t> misordered;
    // Comparing neighbours in key order is enough: a chain of agreeing pairs fixes the order of
    // the whole list, without a test of each possible pair.
    for (size_t i = 1; i < order.size(); ++i) {
        const size_t a = order[i - 1], b = order[i];
        const int byKey = sign(keys[a].compare(keys[b]));
        // Equal keys must also compare as equal. The packed reading and the rank-by-rank one are
        // both tested, so a slip in either shows.
        if (byKey == sign(CompareByPrefixes(lines[a], lines[b])) &&
            byKey == sign(Compare(lines[a], lines[b])))
            continue;
        // Either line may be at fault, so both are blamed. In "aß", with "a" marked in trusted and
        // "ß" not, the "ß" is blamed and the "a" spared; in "aa" the "a" itself is blamed.
        for (const std::u16string* sample : {kept[a], kept[b]}) {
            const bool allTrusted =
                std::all_of(sample->begin(), sample->end(), [&](char16_t c) { return trusted[c]; });
            for (char16_t c : *sample) {
                if (allTrusted || !trusted[c]) misordered.push_back(c);
            }
        }
    }
    std::sort(misordered.begin(), misordered.end());
    misordered.erase(std::unique(misordered.begin(), misordered.end()), misordered.end());
    // Dropped after the last comparison, so that one pass judges all its pairs by the same table.
    for (char16_t c : misordered) Drop(c);
    return static_cast<int>(misordered.size());
}

std::unique_ptr<const CollationRanks> CollationRanks::Make(
    std::vector<bool> candidate, const std::vector<std::vector<Weights>>& elements,
    const SortKeyOf& sortKey, const ByteTable* bytes, const Specials* specials) {
    // Both are indexed up to kTableEnd without another test of their size.
    if (candidate.size() < kTableEnd || elements.size() < kTableEnd) return nullptr;
    std::unique_ptr<CollationRanks> ranks = FromElements(std::move(candidate), elements, specials);
    // Prove must run while utf8_ still has its default, true: its lines are UTF-8 and would be
    // misread through an 8-bit table.
    if (ranks == nullptr || !ranks->Prove(sortKey)) return nullptr;
    // Proven on UTF-8 text; an 8-bit set reads its bytes through the same table.
    ranks->utf8_ = bytes == nullptr;
    if (bytes != nullptr) ranks->bytes_ = *bytes;
    return ranks;
}

bool CollationRanks::Prove(const SortKeyOf& sortKey) {
    const char32_t filler = Filler();
    if (filler == 0) return false;
    for (char32_t c : PackedWrong(filler)) Drop(c);
    // A drop can change the filler and the letters that samples are written with, so a new round
    // builds new samples. Drops of 12, 1 and then 0 succeed in the third round; a fourth round
    // that still drops a character fails.
    for (int round = 0; round < 4; ++round) {
        const int dropped = DropMisordered(Samples(), sortKey);
        if (dropped <= 0) return dropped == 0;
    }
    return false;
}

}  // namespace dedup
