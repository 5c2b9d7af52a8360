#include "dedup/collation/collation_ranks_windows.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/parallel_tasks.h"

namespace dedup {

namespace {

using Element = CollationRanks::Weights;

constexpr char kSectionEnd = '\x01';
// The least diacritic weight: that of a letter without accents, left out at a key's end.
constexpr uint32_t kMinimalDiacritic = 0x02;
// The pieces of the string of every pair whose keys are checked whole. Short ones: the
// system's key of a longer text costs more than its length says (under wine, with every
// core at it, the pieces of 256 characters took seven times what pieces of 64 take).
constexpr size_t kPiece = 64;

uint32_t ByteOf(char c) {
    return static_cast<unsigned char>(c);
}

// The system's sort keys under one locale and set of flags.
class SystemKeys {
public:
    SystemKeys(const wchar_t* locale, DWORD flags)
        : locale_(locale), flags_(flags | LCMAP_SORTKEY), buffer_(1024, '\0') {}

    // The key of text without its final zero byte; false when the system fails.
    bool Of(std::u16string_view text, std::string& key) {
        key.clear();
        if (text.empty()) return true;  // the system refuses empty text; its key is empty
        const auto* source = reinterpret_cast<const wchar_t*>(text.data());
        const int length = static_cast<int>(text.size());
        int size = Map(source, length);
        if (size == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
            const int needed =
                LCMapStringEx(locale_, flags_, source, length, nullptr, 0, nullptr, nullptr, 0);
            if (needed <= 0) return false;
            buffer_.resize(static_cast<size_t>(needed));
            size = Map(source, length);
        }
        if (size <= 0) return false;
        key.assign(buffer_.data(), static_cast<size_t>(size) - 1);
        return true;
    }

private:
    int Map(const wchar_t* source, int length) {
        return LCMapStringEx(locale_, flags_, source, length,
                             reinterpret_cast<wchar_t*>(buffer_.data()),
                             static_cast<int>(buffer_.size()), nullptr, nullptr, 0);
    }

    const wchar_t* locale_;
    DWORD flags_;
    std::string buffer_;
};

// Reads the key of one character: an element for each pair of alphabetic weights (the
// script byte above the weight byte), its diacritic weight beside it (the minimal one where
// the key leaves it out), and the bytes after the diacritic weights' section into tail.
// False for a key of another form.
bool ReadKey(const std::string& key, std::vector<Element>& elements, std::string& tail) {
    elements.clear();
    size_t i = 0;
    for (; i < key.size() && key[i] != kSectionEnd; i += 2) {
        if (i + 1 >= key.size() || key[i] == 0 || key[i + 1] == 0) return false;
        elements.push_back({ByteOf(key[i]) << 8 | ByteOf(key[i + 1]), kMinimalDiacritic});
    }
    if (i >= key.size()) return false;
    for (size_t k = 0; ++i < key.size() && key[i] != kSectionEnd; ++k) {
        if (k >= elements.size() || ByteOf(key[i]) < kMinimalDiacritic) return false;
        elements[k].secondary = ByteOf(key[i]);
    }
    if (i >= key.size()) return false;
    tail = key.substr(i + 1);
    return true;
}

// What the key of ranked characters ends with, after the diacritic weights' section, and
// how the special characters' entries follow it: for each, a code of its place (the
// alphabetic elements before it), then its weight, two bytes each, high byte first.
struct KeyTail {
    std::string tail;
    std::vector<uint32_t> special;  // by code point: its weight; 0 for none
    uint32_t firstPlace = 0;        // the place code with no element before
    int step = 0;                   // what each element before adds to it: 1 or -1
};

uint32_t TwoBytes(std::string_view bytes, size_t at) {
    return ByteOf(bytes[at]) << 8 | ByteOf(bytes[at + 1]);
}

// Characters that a line of ranked characters may hold: in the table's ranges, outside the
// scripts between Samaritan and the Latin extensions (Indic, Thai, Hangul jamo and others
// that the system reads in context), no line break.
bool MayHaveRanks(char32_t c) {
    return c != '\r' && c != '\n' && !(c >= 0x800 && c < 0x1E00);
}

// Keeps the special characters (KeyTail) when their entries are of one form: all with one
// place code at a line's start, a letter before one changing it by one, two letters by
// two. Otherwise none stays a candidate. False when the system fails.
bool FindSpecials(SystemKeys& keys, std::vector<bool>& candidate,
                  const std::vector<std::vector<Element>>& elements,
                  const std::vector<std::string>& tails, KeyTail& tail) {
    const size_t entryAt = tail.tail.size();
    char16_t letter = 0;
    for (char16_t c : {u'a', u'\u0430'}) {
        if (letter == 0 && candidate[c] && elements[c].size() == 1) letter = c;
    }
    bool known = letter != 0;
    bool first = true;
    std::string key, rest;
    std::vector<Element> read;
    for (size_t c = 0; c < candidate.size() && known; ++c) {
        if (!candidate[c] || tail.special[c] == 0) continue;
        const uint32_t place = TwoBytes(tails[c], entryAt);
        if (first) tail.firstPlace = place;
        known = place == tail.firstPlace;
        // The same character after one letter, then after two.
        for (int letters = 1; letters <= 2 && known; ++letters) {
            std::u16string text(static_cast<size_t>(letters), letter);
            text += static_cast<char16_t>(c);
            if (!keys.Of(text, key)) return false;
            known = ReadKey(key, read, rest) && rest.size() == entryAt + 4 &&
                    rest.compare(0, entryAt, tail.tail) == 0 &&
                    TwoBytes(rest, entryAt + 2) == tail.special[c];
            if (!known) break;
            const int step =
                (static_cast<int>(TwoBytes(rest, entryAt)) - static_cast<int>(place)) / letters;
            if (first && letters == 1) tail.step = step;
            known = (step == 1 || step == -1) && step == tail.step &&
                    TwoBytes(rest, entryAt) == place + static_cast<uint32_t>(step * letters);
        }
        first = false;
    }
    if (!known) {
        for (size_t c = 0; c < candidate.size(); ++c) {
            if (tail.special[c] != 0) candidate[c] = false;
        }
        tail.special.assign(candidate.size(), 0);
    }
    return true;
}

// Each candidate's elements (by code point) and the tail that every ranked character's key
// ends with: the one most characters with alphabetic weights share, that of a character
// with no case, width or special weight. A character of another tail, of too many elements
// or whose key is of another form stops being a candidate; so does one of no alphabetic
// weight, unless its key is the tail and one entry of a special character (FindSpecials).
bool ReadElements(SystemKeys& keys, std::vector<bool>& candidate,
                  std::vector<std::vector<Element>>& elements, KeyTail& tail) {
    elements.assign(candidate.size(), {});
    std::vector<std::string> tails(candidate.size());
    std::map<std::string, size_t> tailCounts;
    std::string key;
    for (size_t c = 0; c < candidate.size(); ++c) {
        if (!candidate[c]) continue;
        const char16_t unit = static_cast<char16_t>(c);
        if (!keys.Of(std::u16string_view(&unit, 1), key)) return false;
        if (!ReadKey(key, elements[c], tails[c]) ||
            elements[c].size() > CollationRanks::kMaxElements) {
            candidate[c] = false;
            continue;
        }
        if (!elements[c].empty()) ++tailCounts[tails[c]];
    }
    tail = KeyTail{};
    size_t most = 0;
    for (const auto& [each, count] : tailCounts) {
        if (count > most) {
            tail.tail = each;
            most = count;
        }
    }
    tail.special.assign(candidate.size(), 0);
    for (size_t c = 0; c < candidate.size(); ++c) {
        if (!candidate[c]) continue;
        const std::string& mine = tails[c];
        if (elements[c].empty() && mine.size() == tail.tail.size() + 4 &&
            mine.compare(0, tail.tail.size(), tail.tail) == 0) {
            tail.special[c] = TwoBytes(mine, mine.size() - 2);
            continue;
        }
        if (elements[c].empty() || mine != tail.tail) candidate[c] = false;
    }
    return FindSpecials(keys, candidate, elements, tails, tail);
}

// The key the system gives text of candidates when it reads each character alone: the
// alphabetic weights, the diacritic weights without the trailing minimal ones, the tail.
void KeyApart(std::u16string_view text, const std::vector<std::vector<Element>>& elements,
              const KeyTail& tail, std::string& key) {
    key.clear();
    for (char16_t c : text) {
        for (const Element& e : elements[c]) {
            key += static_cast<char>(e.primary >> 8);
            key += static_cast<char>(e.primary & 0xff);
        }
    }
    key += kSectionEnd;
    const size_t diacritics = key.size();
    size_t significant = key.size();
    for (char16_t c : text) {
        for (const Element& e : elements[c]) {
            key += static_cast<char>(e.secondary);
            if (e.secondary != kMinimalDiacritic) significant = key.size();
        }
    }
    key.resize(std::max(significant, diacritics));
    key += kSectionEnd;
    key += tail.tail;
    int before = 0;
    for (char16_t c : text) {
        if (tail.special[c] == 0) {
            before += static_cast<int>(elements[c].size());
            continue;
        }
        const uint32_t place = tail.firstPlace + static_cast<uint32_t>(tail.step * before);
        for (const uint32_t twoBytes : {place, tail.special[c]}) {
            key += static_cast<char>(twoBytes >> 8 & 0xff);
            key += static_cast<char>(twoBytes & 0xff);
        }
    }
}

// Drops every character with an accent when the system does not weigh accents as the
// ranks do, the first one first (Canadian French weighs the last one first): strings of
// them would not keep their order. Tried on a letter without accent beside one with: "a"
// and "á" where they are candidates.
bool DropAccentsReadOtherwise(SystemKeys& keys, const std::vector<std::vector<Element>>& elements,
                              const KeyTail& tail, std::vector<bool>& candidate) {
    const auto accented = [&](size_t c) {
        return std::any_of(elements[c].begin(), elements[c].end(),
                           [](const Element& e) { return e.secondary != kMinimalDiacritic; });
    };
    const auto plainLetter = [&](size_t c) {
        return candidate[c] && elements[c].size() == 1 && !accented(c);
    };
    const auto accentedLetter = [&](size_t c) { return candidate[c] && accented(c); };
    char16_t plain = plainLetter('a') ? u'a' : 0;
    char16_t accent = accentedLetter(0xE1) ? u'\u00E1' : 0;
    for (size_t c = 0; c < candidate.size() && (plain == 0 || accent == 0); ++c) {
        if (plain == 0 && plainLetter(c)) plain = static_cast<char16_t>(c);
        if (accent == 0 && accentedLetter(c)) accent = static_cast<char16_t>(c);
    }
    if (plain == 0 || accent == 0) return true;
    std::string key, apart;
    for (const std::u16string& text :
         {std::u16string{plain, accent}, std::u16string{accent, plain}}) {
        if (!keys.Of(text, key)) return false;
        KeyApart(text, elements, tail, apart);
        if (key == apart) continue;
        for (size_t c = 0; c < candidate.size(); ++c) {
            if (candidate[c] && accented(c)) candidate[c] = false;
        }
        break;
    }
    return true;
}

// Every ordered pair of the characters of alphabet once, in one string: a de Bruijn
// sequence of order two, closed by its first character. Its blocks, one a character, are
// the character, then it before each later one; a stretch of blocks is handed out in
// pieces of kPiece characters, each piece starting with the last of the one before.
class EveryPair {
public:
    explicit EveryPair(const std::vector<char16_t>& alphabet) : alphabet_(alphabet) {}

    // How many characters the blocks before block holds.
    size_t Before(size_t block) const {
        const size_t n = alphabet_.size();
        return block * (2 * n - block);  // the sum of 2 (n - i) - 1 for i below block
    }

    // Calls check(piece) for each piece of the blocks [first, last), the first character
    // of the next block (or the first block, for the last) closing the last piece; stops
    // and returns false where check does.
    template <typename Check>
    bool Pieces(size_t first, size_t last, Check&& check) const {
        const size_t n = alphabet_.size();
        std::u16string piece;
        piece.reserve(kPiece);
        const auto add = [&](char16_t c) {
            piece += c;
            if (piece.size() < kPiece) return true;
            if (!check(std::u16string_view(piece))) return false;
            piece.assign(1, c);
            return true;
        };
        for (size_t i = first; i < last; ++i) {
            if (!add(alphabet_[i])) return false;
            for (size_t j = i + 1; j < n; ++j) {
                if (!add(alphabet_[i]) || !add(alphabet_[j])) return false;
            }
        }
        if (first < last) piece += alphabet_[last < n ? last : 0];
        return piece.size() < 2 || check(std::u16string_view(piece));
    }

private:
    const std::vector<char16_t>& alphabet_;
};

// The pieces of every pair whose keys are not their characters' keys apart, checked on
// six cores; false when the system fails.
bool PiecesReadTogether(const wchar_t* locale, DWORD flags, const std::vector<char16_t>& alphabet,
                        const std::vector<std::vector<Element>>& elements, const KeyTail& tail,
                        std::vector<std::u16string>& together) {
    const EveryPair pairs(alphabet);
    const size_t n = alphabet.size();
    // Stretches of blocks of about equal length; the blocks grow shorter. Six threads at
    // most: the table is built beside the count, which takes the other cores, and each
    // thread the helpers keep costs a mebibyte under wine.
    constexpr size_t kTasks = 6;
    std::vector<size_t> bounds{0};
    for (size_t block = 0; block < n; ++block) {
        if (pairs.Before(block) * kTasks >= pairs.Before(n) * bounds.size())
            bounds.push_back(block);
    }
    bounds.push_back(n);
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    const size_t taskCount = bounds.size() - 1;
    std::vector<std::vector<std::u16string>> found(taskCount);
    std::vector<char> failed(taskCount);
    std::vector<std::function<void()>> tasks;
    for (size_t t = 0; t < taskCount; ++t) {
        tasks.push_back([&, t] {
            SystemKeys keys(locale, flags);
            std::string key, apart;
            failed[t] = !pairs.Pieces(bounds[t], bounds[t + 1], [&](std::u16string_view piece) {
                if (!keys.Of(piece, key)) return false;
                KeyApart(piece, elements, tail, apart);
                if (key != apart) found[t].emplace_back(piece);
                return true;
            });
        });
    }
    RunTasks(tasks);
    together.clear();
    for (size_t t = 0; t < taskCount; ++t) {
        if (failed[t]) return false;
        for (std::u16string& piece : found[t]) together.push_back(std::move(piece));
    }
    return true;
}

// Takes characters out until no run of two or three candidates that the system reads
// together (its key is not the characters' keys apart) is left whole: each time the one
// of a run that stands in most such runs, of equals the last that is not ASCII, else the
// last ("aa" takes out "a", "cs" the "s"; a character that changes the weights of every
// neighbour goes before its neighbours do). Every ordered pair is tried, in pieces of one
// string that holds each pair once, checked whole, then two by two, and three by three
// where no two show why a piece's key differs. A piece whose key still differs without
// the characters taken out (what a character does to weights further on) takes out all
// the rest. False when the system fails, or when most pieces differ.
bool DropReadTogether(const wchar_t* locale, DWORD flags, SystemKeys& keys,
                      const std::vector<std::vector<Element>>& elements, const KeyTail& tail,
                      std::vector<bool>& candidate) {
    std::vector<char16_t> alphabet;
    for (size_t c = 0; c < candidate.size(); ++c) {
        if (candidate[c]) alphabet.push_back(static_cast<char16_t>(c));
    }
    std::vector<std::u16string> together;
    if (!PiecesReadTogether(locale, flags, alphabet, elements, tail, together)) return false;
    // Pairs read together are few in any language: keys that differ in most pieces are of
    // a form other than the one read here, and trying their pairs would take seconds.
    const size_t pieces = alphabet.size() * alphabet.size() / (kPiece - 1) + 1;
    if (together.size() * 4 > pieces) return false;

    std::string key, apart;
    // 1: read apart; 0: read together; -1: the system failed.
    const auto readApart = [&](std::u16string_view text) {
        if (!keys.Of(text, key)) return -1;
        KeyApart(text, elements, tail, apart);
        return key == apart ? 1 : 0;
    };
    std::vector<std::u16string> runs;
    for (const std::u16string& piece : together) {
        const size_t before = runs.size();
        for (size_t width = 2; width <= 3 && runs.size() == before; ++width) {
            for (size_t i = 0; i + width <= piece.size(); ++i) {
                const std::u16string run = piece.substr(i, width);
                const int apartRun = readApart(run);
                if (apartRun < 0) return false;
                if (apartRun == 0) runs.push_back(run);
            }
        }
    }
    std::sort(runs.begin(), runs.end());
    runs.erase(std::unique(runs.begin(), runs.end()), runs.end());

    std::vector<size_t> inRuns(candidate.size());
    for (const std::u16string& run : runs) {
        std::u16string members = run;
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        for (char16_t c : members) ++inRuns[c];
    }
    const auto most = [&](const std::u16string& run) {
        return *std::max_element(run.begin(), run.end(),
                                 [&](char16_t a, char16_t b) { return inRuns[a] < inRuns[b]; });
    };
    std::stable_sort(runs.begin(), runs.end(), [&](const auto& a, const auto& b) {
        return inRuns[most(a)] > inRuns[most(b)];
    });
    for (const std::u16string& run : runs) {
        if (std::any_of(run.begin(), run.end(), [&](char16_t c) { return !candidate[c]; }))
            continue;
        size_t chosen = run.size();
        for (size_t k = run.size(); k-- > 0;) {
            if (chosen == run.size() || inRuns[run[k]] > inRuns[run[chosen]] ||
                (inRuns[run[k]] == inRuns[run[chosen]] && run[chosen] < 0x80 && run[k] >= 0x80))
                chosen = k;
        }
        candidate[run[chosen]] = false;
    }

    for (const std::u16string& piece : together) {
        std::u16string left;
        for (char16_t c : piece) {
            if (candidate[c]) left += c;
        }
        const int apartLeft = left.size() == piece.size() ? 0 : readApart(left);
        if (apartLeft < 0) return false;
        if (apartLeft == 0) {
            for (char16_t c : left) candidate[c] = false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<const CollationRanks> ReadCollationRanks(const wchar_t* locale,
                                                         unsigned long flags) {
    SystemKeys keys(locale, flags);
    std::vector<bool> read(CollationRanks::kTableEnd);
    for (char32_t c = 0; c < CollationRanks::kTableEnd; ++c) read[c] = MayHaveRanks(c);
    std::vector<std::vector<Element>> elements;
    KeyTail tail;
    if (!ReadElements(keys, read, elements, tail)) return nullptr;
    const CollationRanks::SortKeyOf sortKey = [&](std::u16string_view text, std::string& key) {
        return keys.Of(text, key);
    };
    // With the special characters where they are of the form read; where a table with them
    // cannot be made, the one without them, as their lines are then keyed anyway.
    const bool withSpecials = std::any_of(tail.special.begin(), tail.special.end(),
                                          [](uint32_t weight) { return weight != 0; });
    for (const bool specials : {true, false}) {
        if (specials && !withSpecials) continue;
        std::vector<bool> candidate = read;
        if (!specials) {
            for (size_t c = 0; c < candidate.size(); ++c) {
                if (tail.special[c] != 0) candidate[c] = false;
            }
            tail.special.assign(candidate.size(), 0);
        }
        if (!DropAccentsReadOtherwise(keys, elements, tail, candidate) ||
            !DropReadTogether(locale, flags, keys, elements, tail, candidate))
            continue;
        const CollationRanks::Specials found{tail.special, tail.step < 0};
        std::unique_ptr<const CollationRanks> ranks = CollationRanks::Make(
            std::move(candidate), elements, sortKey, nullptr, specials ? &found : nullptr);
        if (ranks != nullptr) return ranks;
    }
    return nullptr;
}

}  // namespace dedup
