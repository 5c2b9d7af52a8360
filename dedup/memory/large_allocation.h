#pragma once
// Memory for the big arrays of a load. Blocks from 1 MiB up are fresh zeroed pages from
// the system (anonymous mappings; VirtualAlloc on Windows), returned to it as soon as they
// are freed; smaller ones come from calloc, whose pages are reused. On Linux, blocks from
// 4 MiB up ask the kernel for transparent huge pages: first touch of fresh memory is the
// dominant cost of a load, and huge pages cut the number of faults by 512.

#include <cstddef>
#include <new>
#include <vector>

namespace dedup {

// Returns a zeroed block of at least bytes bytes, or nullptr when memory is exhausted.
void* AllocateLarge(size_t bytes);

// Frees a block from AllocateLarge of the same size.
void FreeLarge(void* block, size_t bytes);

// A std::allocator for the big arrays of a load, on AllocateLarge; throws std::bad_alloc.
template <typename T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) {}
    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        void* block = AllocateLarge(n * sizeof(T));
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t n) { FreeLarge(block, n * sizeof(T)); }
    template <typename U>
    bool operator==(const LargeAllocator<U>&) const {
        return true;
    }
};

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

}  // namespace dedup
