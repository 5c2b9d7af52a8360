#pragma once
// What the collators of one locale share, made once per locale and process (the ASCII fast
// path, the rank table, byte tables): for line_collator.cpp and the platform's half of
// LineCollator.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "dedup/collation/collation_ranks.h"
#include "dedup/collation/line_collator.h"

namespace dedup {

struct LineCollator::Shared {
    bool asciiFastPath = false;
    std::array<uint8_t, 128> asciiRanks{};
    std::mutex ranksMutex;
    bool ranksBuilt = false;
    std::unique_ptr<const CollationRanks> ranks;
    // Where lines are decoded by a table (POSIX; the system decodes on Windows): an 8-bit
    // charset's character for each byte, and under a UTF-8 locale whose language has an
    // 8-bit legacy code page, each byte's character there.
    std::optional<CollationRanks::ByteTable> bytes;
    std::optional<CollationRanks::ByteTable> legacyBytes;
};

}  // namespace dedup
