#include "dedup/rules/spacing_folder.h"

#include <algorithm>

namespace dedup {

namespace {

bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

unsigned char At(std::string_view line, size_t i) {
    return i < line.size() ? static_cast<unsigned char>(line[i]) : 0;
}

}  // namespace

SpacingFolder::~SpacingFolder() = default;

SpacingFolder::SpacingFolder(LineCollator& collator) {
    if (collator.ReadsMultiByte()) decoder_ = collator.Clone();
    // A no-break space in UTF-8 reads as one character only where lines read as UTF-8.
    utf8_ = collator.Decoded("\xC2\xA0") == u"\u00A0";
    for (int b = 1; b < 0x100; ++b) {
        if (b < 0x80 || utf8_) {
            spaceBytes_[b] = IsWhiteSpace(static_cast<char32_t>(b)) && b != '\r' && b != '\n';
            continue;
        }
        const char byte = static_cast<char>(b);
        const std::u16string decoded = collator.Decoded(std::string_view(&byte, 1));
        spaceBytes_[b] = decoded.size() == 1 && IsWhiteSpace(decoded[0]);
    }
}

size_t SpacingFolder::SpaceAt(std::string_view line, size_t at) const {
    const unsigned char b = At(line, at);
    if (b < 0x80 || !utf8_) return spaceBytes_[b] ? 1 : 0;
    const unsigned char b1 = At(line, at + 1), b2 = At(line, at + 2);
    switch (b) {
        case 0xC2:
            return b1 == 0x85 || b1 == 0xA0 ? 2 : 0;  // NEL, NBSP
        case 0xE1:
            return b1 == 0x9A && b2 == 0x80 ? 3 : 0;  // U+1680
        case 0xE3:
            return b1 == 0x80 && b2 == 0x80 ? 3 : 0;  // U+3000
        case 0xE2:
            if (b1 == 0x81) return b2 == 0x9F ? 3 : 0;  // U+205F
            if (b1 != 0x80) return 0;
            return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF ? 3 : 0;
        default:
            return 0;
    }
}

std::optional<std::string_view> SpacingFolder::FoldDecoded(std::string_view line,
                                                           std::string& out) const {
    const std::optional<std::u16string_view> text = decoder_->DecodedWithOffsets(line, offsets_);
    if (!text) return std::nullopt;
    out.clear();
    bool changed = false;
    bool pending = false;
    for (size_t u = 0; u < text->size();) {
        // The character's units, and its bytes up to the next character's.
        size_t next = u + 1;
        while (next < text->size() && offsets_[next] == offsets_[u]) ++next;
        const int32_t begin = u == 0 ? 0 : offsets_[u];
        const int32_t end =
            next < text->size() ? offsets_[next] : static_cast<int32_t>(line.size());
        if (begin < 0 || end < begin || static_cast<size_t>(end) > line.size()) return std::nullopt;
        const std::string_view bytes = line.substr(begin, end - begin);
        const char16_t c = (*text)[u];
        if (next == u + 1 && IsWhiteSpace(c) && c != '\r' && c != '\n') {
            changed |= out.empty() || bytes != " " || pending;
            pending = true;
        } else {
            if (pending && !out.empty()) out.push_back(' ');
            pending = false;
            out.append(bytes);
        }
        u = next;
    }
    changed |= pending;
    return changed ? std::string_view(out) : line;
}

std::string_view SpacingFolder::Fold(std::string_view line, std::string& out) const {
    // Bytes below 0x80 are ASCII in every multi-byte set read here, and never a trail byte
    // that could be white space: only lines with others need decoding.
    if (decoder_ && std::any_of(line.begin(), line.end(), [](char b) { return b & 0x80; })) {
        if (const std::optional<std::string_view> folded = FoldDecoded(line, out)) return *folded;
    }
    out.clear();
    bool changed = false;
    bool pending = false;  // a run of white space since the last character written
    for (size_t i = 0; i < line.size();) {
        if (const size_t space = SpaceAt(line, i)) {
            // Anything but one plain space between two characters changes the line.
            changed |= out.empty() || line[i] != ' ' || pending;
            pending = true;
            i += space;
            continue;
        }
        if (pending && !out.empty()) out.push_back(' ');
        pending = false;
        out.push_back(line[i++]);
    }
    changed |= pending;
    return changed ? std::string_view(out) : line;
}

}  // namespace dedup
