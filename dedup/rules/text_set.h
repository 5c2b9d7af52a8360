#pragma once
// A list's distinct comparison texts, found by their bytes: the lists held against the
// input where the rules compare texts by their bytes alone (not ignoreCase), so that no
// order is needed and the input's groups may ask in any order, from any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "dedup/memory/large_allocation.h"

namespace dedup {

class TextSet {
public:
    // The count distinct texts text(0) ... text(count - 1); the views stay valid while
    // the set lives. Throws std::bad_alloc when memory runs out.
    TextSet(size_t count, std::function<std::string_view(size_t)> text);

    // Whether the set holds these bytes. Changes nothing: any thread may ask at once.
    bool Holds(std::string_view text) const;
    // The same, for a text whose HashLine is known.
    bool Holds(std::string_view text, uint64_t hash) const;
    // Asks the cache for the place where a text of this HashLine would stand, ahead of Holds.
    void Prefetch(uint64_t hash) const { __builtin_prefetch(&slots_[Home(hash)]); }

private:
    // A slot: the hash's high half beside the text's number plus one (0: empty).
    static uint64_t Slot(uint64_t hash, size_t index) { return (hash >> 32) << 32 | (index + 1); }
    size_t Home(uint64_t hash) const { return static_cast<size_t>(hash) & mask_; }

    std::function<std::string_view(size_t)> text_;
    LargeVector<uint64_t> slots_;
    size_t mask_ = 0;
};

}  // namespace dedup
