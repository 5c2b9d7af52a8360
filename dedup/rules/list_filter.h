#pragma once
// Which groups lists held against the input let through: a group whose comparison text
// occurs in an "except" list is not written, and while there are "also in" lists, only a
// group whose comparison text occurs in every one of them is. "Occurs" follows the rules'
// equality: the same bytes, or with ignoreCase a text the collation cannot tell apart.
//
// The groups come in line order, as the sorter gives them: by the collation, and within
// texts the collation cannot tell apart in any order (spacing folded orders those by their
// first occurrences). Each list is read once, beside them, from a source in line order; the
// list's texts that the collation cannot tell apart are held together while groups of
// theirs may still come. Where texts are equal by their bytes alone (not ignoreCase), a
// list held in memory is a set of its texts instead (TextSet): no order is needed, and
// while every list is such a set the groups may be asked about in any order, from several
// threads at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/collation/line_collator.h"
#include "dedup/rules/collation_compare.h"
#include "dedup/rules/text_set.h"

namespace dedup {

// The comparison texts of one list in line order (repeats allowed).
class SortedTexts {
public:
    virtual ~SortedTexts() = default;
    // Moves to the next text; false at the end. The text before may then be gone. May
    // throw (a list sorted meanwhile throws there what its sort threw).
    virtual bool Next() = 0;
    virtual std::string_view Text() const = 0;
    virtual bool Ascii() const = 0;
};

// The distinct comparison texts of one list as a set, for rules that tell texts apart by
// their bytes alone.
class TextsByBytes {
public:
    virtual ~TextsByBytes() = default;
    // The set, once it is made (waits for it); throws what its making threw.
    virtual const TextSet& Set() = 0;
};

class ListFilter {
public:
    ListFilter(LineCollator& collator, bool ignoreCase);
    ~ListFilter();

    void AddExcept(std::unique_ptr<SortedTexts> list);
    void AddAlsoIn(std::unique_ptr<SortedTexts> list);
    // Lists as sets: only where texts are told apart by their bytes alone.
    void AddExcept(std::unique_ptr<TextsByBytes> list);
    void AddAlsoIn(std::unique_ptr<TextsByBytes> list);

    // True when some list is one to keep to: only what the lists hold is written.
    bool KeepsOnlyListed() const { return !alsoIn_.empty(); }

    // Whether the group of this comparison text is written. Texts come in line order.
    bool Passes(std::string_view text, bool ascii);

    // True when every list is a set: PassesByBytes may then be asked in any order.
    bool InAnyOrder() const;
    // Waits until every list's set is made; throws what the making of one threw. Before
    // PassesByBytes, on the thread that owns the filter.
    void MakeReady();
    // Passes, for a filter InAnyOrder and made ready, of a text whose HashLine is known:
    // from any thread, any number at once.
    bool PassesByBytes(std::string_view text, uint64_t hash) const;
    // For a filter InAnyOrder: of each of count texts (text(k), which any thread may call),
    // whether it is held back, found on the machine's cores where parallel; the empty
    // text is never held back. Makes the filter ready first.
    std::vector<uint8_t> HeldBack(size_t count, const std::function<std::string_view(size_t)>& text,
                                  bool parallel);

private:
    class Matcher;
    bool Contains(Matcher& list, std::string_view text, bool ascii);

    CollationCompare compare_;
    const bool ignoreCase_;
    std::vector<std::unique_ptr<Matcher>> except_;
    std::vector<std::unique_ptr<Matcher>> alsoIn_;
};

}  // namespace dedup
