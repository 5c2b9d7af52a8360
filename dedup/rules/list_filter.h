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
// theirs may still come.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/collation/line_collator.h"
#include "dedup/rules/collation_compare.h"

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

class ListFilter {
public:
    ListFilter(LineCollator& collator, bool ignoreCase);
    ~ListFilter();

    void AddExcept(std::unique_ptr<SortedTexts> list);
    void AddAlsoIn(std::unique_ptr<SortedTexts> list);

    // True when some list is one to keep to: only what the lists hold is written.
    bool KeepsOnlyListed() const { return !alsoIn_.empty(); }

    // Whether the group of this comparison text is written. Texts come in line order.
    bool Passes(std::string_view text, bool ascii);

private:
    class Matcher;
    bool Contains(Matcher& list, std::string_view text, bool ascii);

    CollationCompare compare_;
    const bool ignoreCase_;
    std::vector<std::unique_ptr<Matcher>> except_;
    std::vector<std::unique_ptr<Matcher>> alsoIn_;
};

}  // namespace dedup
