#pragma once
// The order of raw bytes, which breaks ties between lines that collate equal.

#include <algorithm>
#include <cstring>
#include <string_view>

namespace dedup {

// <0, 0 or >0 as a's bytes sort before, with or after b's (unsigned, a prefix first).
inline int CompareBytes(std::string_view a, std::string_view b) {
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0) return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace dedup
