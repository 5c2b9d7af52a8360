#pragma once
// A fast 64-bit hash for lines: 8 bytes at a time, folded by 128-bit multiplication.
// Not for security; lines come from the user's own file.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace dedup {

inline uint64_t MixHash(uint64_t a, uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

inline uint64_t HashLine(std::string_view line) {
    constexpr uint64_t kSeed = 0x9E3779B97F4A7C15ull;
    constexpr uint64_t kMultiplier = 0xA0761D6478BD642Full;
    const char* p = line.data();
    size_t n = line.size();
    uint64_t h = kSeed ^ n;
    while (n >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        h = MixHash(h ^ word, kMultiplier);
        p += 8;
        n -= 8;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p, n);
    h = MixHash(h ^ tail, kMultiplier ^ 0xE7037ED1A0B428DBull);
    return MixHash(h, kMultiplier);
}

}  // namespace dedup
