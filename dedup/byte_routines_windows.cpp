// The C runtime's memchr, memcmp and memcpy for the Windows programs (byte_routines.h says
// why): defined here, in the library every program links, they are what the linker binds
// each call of the program to, the standard library's included, before msvcrt.dll's.
// No header of the runtime's is read here: it declares these three itself.

#include <cstddef>
#include <cstdint>

#include "dedup/byte_routines.h"

extern "C" {

void* memmove(void* to, const void* from, size_t size);  // the runtime's

void* memchr(const void* bytes, int value, size_t size) {
    return const_cast<void*>(dedup::FindByte(bytes, value, size));
}

int memcmp(const void* a, const void* b, size_t size) {
    return dedup::CompareBytes(a, b, size);
}

// Ranges that overlap are no memcpy's, but msvcrt.dll's copies them as memmove does, and
// what was written against it may count on that.
void* memcpy(void* to, const void* from, size_t size) {
    const auto distance = reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from);
    if (distance < size || -distance < size) return memmove(to, from, size);
    dedup::CopyBytes(to, from, size);
    return to;
}

}  // extern "C"
