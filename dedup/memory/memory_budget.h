#pragma once
// How much memory a pass may hold: half of what the system has available when the pass
// starts, lowered to fit the process's limits (address space, data segment) and its control
// group's limit when those leave less.

#include <cstdint>
#include <limits>
#include <string_view>

namespace dedup {

inline constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// What the system says about memory; kNoLimit (or 0 for available) where it says nothing.
struct MemoryFacts {
    uint64_t available = 0;  // memory the system can give without swapping
    uint64_t addressSpaceLimit = kNoLimit;
    uint64_t addressSpaceUsed = 0;
    uint64_t dataLimit = kNoLimit;
    uint64_t dataUsed = 0;
    uint64_t groupLimit = kNoLimit;  // the control group's memory limit
    uint64_t groupUsed = 0;
};

// Reads the facts from the system; never fails (what cannot be read stays unknown).
MemoryFacts ProbeMemory();

// The budget the facts allow: half of the available memory (1 GiB when unknown), at most
// half of what each limit leaves, and never below the smallest budget a pass works with.
uint64_t BudgetFrom(const MemoryFacts& facts);

// BudgetFrom(ProbeMemory()).
uint64_t DefaultMemoryBudget();

// The smallest budget a pass works with.
inline constexpr uint64_t kMinimumBudget = uint64_t{64} << 10;

// Reads a size as sort -S takes it: a number of bytes, or with a suffix K, M, G or T
// (powers of 1024; also lower case, and with a trailing B or iB). Returns false for
// anything else, for 0, and for sizes beyond 64 bits.
bool ParseMemorySize(std::string_view text, uint64_t& bytes);

}  // namespace dedup
