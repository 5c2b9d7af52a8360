#include "dedup/rules/text_set.h"

#include <algorithm>
#include <bit>
#include <new>

#include "dedup/line_hash.h"

namespace dedup {

TextSet::TextSet(size_t count, std::function<std::string_view(size_t)> text)
    : text_(std::move(text)) {
    if (count >= UINT32_MAX) throw std::bad_alloc();  // a text's number fits half a slot
    // At most half full: a lookup of a text the set lacks ends at an empty slot soon.
    const size_t capacity = std::bit_ceil(std::max<size_t>(16, count * 2));
    slots_.resize(capacity);
    mask_ = capacity - 1;
    for (size_t k = 0; k < count; ++k) {
        const uint64_t hash = HashLine(text_(k));
        size_t at = Home(hash);
        while (slots_[at] != 0) at = (at + 1) & mask_;
        slots_[at] = Slot(hash, k);
    }
}

bool TextSet::Holds(std::string_view text) const {
    return Holds(text, HashLine(text));
}

bool TextSet::Holds(std::string_view text, uint64_t hash) const {
    const uint64_t tag = hash >> 32;
    for (size_t at = Home(hash); slots_[at] != 0; at = (at + 1) & mask_) {
        const uint64_t slot = slots_[at];
        if (slot >> 32 == tag && text_(static_cast<uint32_t>(slot) - size_t{1}) == text)
            return true;
    }
    return false;
}

}  // namespace dedup
