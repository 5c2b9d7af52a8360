#include "dedup/rules/comparison_text.h"

namespace dedup {

ComparisonText::ComparisonText(const SpacingFolder* spacing, uint32_t keyField, char delimiter,
                               bool lastOccurrence, Keyless keyless)
    : spacing_(spacing),
      keyField_(keyField),
      delimiter_(delimiter),
      quoted_(delimiter == ',' || delimiter == ';'),
      lastOccurrence_(lastOccurrence),
      keyless_(keyless) {}

std::optional<std::string_view> ComparisonText::Field(std::string_view line, uint32_t field,
                                                      std::string& out) const {
    size_t at = 0;
    for (uint32_t skipped = 1; skipped < field; ++skipped) {
        // Past one field: a quoted one ends at its closing quote, then at the delimiter.
        bool inQuotes = quoted_ && at < line.size() && line[at] == '"';
        size_t i = inQuotes ? at + 1 : at;
        for (; i < line.size(); ++i) {
            if (inQuotes) {
                if (line[i] != '"') continue;
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else if (line[i] == delimiter_) {
                break;
            }
        }
        if (i >= line.size()) return std::nullopt;
        at = i + 1;
    }
    if (!quoted_ || at >= line.size() || line[at] != '"') {
        const size_t end = line.find(delimiter_, at);
        return line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    }
    out.clear();
    size_t i = at + 1;
    for (; i < line.size(); ++i) {
        if (line[i] != '"') {
            out.push_back(line[i]);
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
            out.push_back('"');
            ++i;
        } else {
            break;
        }
    }
    // What follows the closing quote, up to the delimiter, as it stands.
    for (++i; i < line.size() && line[i] != delimiter_; ++i) out.push_back(line[i]);
    return std::string_view(out);
}

std::optional<std::string_view> ComparisonText::Of(std::string_view line, Scratch& scratch) const {
    if (keyField_ == 0) return spacing_ != nullptr ? spacing_->Fold(line, scratch.out) : line;
    // The empty line stays the empty comparison text: only lines with text have keys.
    if (line.empty() || (spacing_ != nullptr && spacing_->Fold(line, scratch.out).empty()))
        return std::string_view();
    std::optional<std::string_view> key = Field(line, keyField_, scratch.field);
    if (!key && keyless_ == Keyless::ByFirstField) key = Field(line, 1, scratch.field);
    if (!key) return std::nullopt;
    const std::string_view text = spacing_ != nullptr ? spacing_->Fold(*key, scratch.out) : *key;
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace dedup
