#pragma once
// Memory for the big arrays of a load. Blocks from 1 MiB up are pages from the system
// (large_blocks.h: anonymous mappings, on huge pages where Linux gives them; VirtualAlloc
// on Windows); smaller ones come from calloc, whose pages are reused. First touch of
// fresh memory is the dominant cost of a load.

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace dedup {

// Returns a block of at least bytes bytes, zeroed unless the caller writes every byte
// before it reads it (zeroed false), or nullptr when memory is exhausted.
void* AllocateLarge(size_t bytes, bool zeroed = true);

// AllocateLarge for a block that, once freed, may be taken again for up to room bytes
// (where the platform can, in place: only the pages beyond bytes are then fresh). The
// counting's tables, whose block the sort's larger array takes again.
void* AllocateLargeWithRoom(size_t bytes, size_t room);

// Frees a block from AllocateLarge of the same size. The latest large blocks freed are
// kept for the next allocations that they fit (zeroed again where asked, which
// costs a fraction of fresh pages): a load frees its counting tables just before it asks
// for its sort's array. The next large allocation gives back all it does not take, so
// that what is kept never adds to the peak of large blocks.
void FreeLarge(void* block, size_t bytes);

// Gives the kept blocks back to the system: at the end of a load.
void ReleaseFreedLarge();

// Makes the pages of bytes of a block from AllocateLarge, from start on, present, in
// slices on the machine's cores: for a block that one thread is about to write whole (a
// file read into it), whose fresh pages would each be first touched on that thread.
void BringInOnCores(void* start, size_t bytes);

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

// A LargeAllocator that leaves new elements as they are (default-initialised): for arrays
// whose every element is written before it is read, where zeroing or value-initialising
// would only touch every page once more, on one thread.
template <typename T>
struct UninitializedLargeAllocator : LargeAllocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitializedLargeAllocator<U>;
    };
    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        void* block = AllocateLarge(n * sizeof(T), false);
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
    template <typename U>
    void construct(U* at) {
        ::new (static_cast<void*>(at)) U;
    }
};

template <typename T>
using UninitializedLargeVector = std::vector<T, UninitializedLargeAllocator<T>>;

}  // namespace dedup
