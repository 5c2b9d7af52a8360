#pragma once
// The 64-bit hash of a line: XXH3 from the system's xxHash library. Never fails; not for
// security (lines come from the user's own file).

#include <xxhash.h>

#include <cstdint>
#include <string_view>

namespace dedup {

inline uint64_t HashLine(std::string_view line) {
    return XXH3_64bits(line.data(), line.size());
}

}  // namespace dedup
