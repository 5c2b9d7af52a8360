#pragma once
// The order of raw bytes, which breaks ties between lines that collate equal.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace dedup {

// <0, 0 or >0 as a's bytes sort before, with or after b's (unsigned, a prefix first).
inline int CompareBytes(std::string_view a, std::string_view b) {
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0) return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The first 8 bytes of line big-endian, zeros after its end. Lines hold no NUL, so lines
// whose prefixes differ are ordered by them as CompareBytes orders them.
inline uint64_t BytePrefix(std::string_view line) {
    uint64_t prefix = 0;
    const size_t n = std::min<size_t>(line.size(), 8);
    for (size_t i = 0; i < n; ++i)
        prefix |= uint64_t{static_cast<unsigned char>(line[i])} << (56 - 8 * i);
    return prefix;
}

}  // namespace dedup
