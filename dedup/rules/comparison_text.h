#pragma once
// What a line is compared by when the rules look past the line itself: its key field
// (keyField, from 1), with spacing folded (SpacingFolder), and whether of each group the
// last occurrence stands for it rather than the first.
//
// Fields are split at the delimiter. With ',' or ';' a field may be quoted as CSV files
// quote: the delimiter inside double quotes does not split, "" inside them is one quote,
// and the quotes are not part of the field (text after a closing quote up to the next
// delimiter is kept as it stands; a quote left open runs to the end of the line). Every
// other delimiter splits wherever it stands. A line whose key field is missing or empty
// (with spacing folded: blank) has no key: it stays a group of its own. The empty line (with
// spacing folded: a blank line) is the empty comparison text, as without a key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dedup/rules/spacing_folder.h"

namespace dedup {

class ComparisonText {
public:
    // What a line with text but without its key field is: a group of its own (the input's
    // lines), or read by its first field (a list held against the input, which may well be
    // a list of one column).
    enum class Keyless { StandAlone, ByFirstField };

    // spacing is null when spacing counts; keyField 0 compares the whole line.
    ComparisonText(const SpacingFolder* spacing, uint32_t keyField, char delimiter,
                   bool lastOccurrence, Keyless keyless = Keyless::StandAlone);

    bool LastOccurrence() const { return lastOccurrence_; }
    bool HasKey() const { return keyField_ != 0; }

    // What Of writes into when the comparison text is not a part of the line: one per
    // thread.
    struct Scratch {
        std::string out, field;
    };

    // The comparison text of line: line itself, a part of it, or in scratch; nothing when
    // the line has no key.
    std::optional<std::string_view> Of(std::string_view line, Scratch& scratch) const;

    // Whether Of may be called from several threads at once, each with its own scratch
    // (spacing in a multi-byte character set decodes with a collator of its own).
    bool Shareable() const { return spacing_ == nullptr || spacing_->Shareable(); }

    // The field-th field of line (from 1) without its quotes: a part of line, or out;
    // nothing when line has fewer fields.
    std::optional<std::string_view> Field(std::string_view line, uint32_t field,
                                          std::string& out) const;

private:
    const SpacingFolder* const spacing_;
    const uint32_t keyField_;
    const char delimiter_;
    const bool quoted_;
    const bool lastOccurrence_;
    const Keyless keyless_;
};

}  // namespace dedup
