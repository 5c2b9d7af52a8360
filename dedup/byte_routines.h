#pragma once
// Finding a byte, comparing and copying bytes: what memchr, memcmp and memcpy do, sixteen
// bytes at a time (SSE2), with no call into the C runtime; and counting a byte's
// occurrences, which takes a text's lines without a call a line. The Windows programs take these
// in place of the runtime's own (byte_routines_windows.cpp): the msvcrt.dll they link goes
// about it a byte at a time under wine (finding the NUL in a 100 MB text: 22 ms against
// glibc's 2 ms; comparing short lines: four times glibc's time), and every line of a pass
// is found, compared and copied. Elsewhere the C library's are used.

#include <cstddef>

namespace dedup {

// The first byte of [bytes, bytes + size) equal to value (as an unsigned char), or nullptr.
const void* FindByte(const void* bytes, int value, size_t size);

// <0, 0 or >0 as [a, a + size) is before, equal to or after [b, b + size) bytewise, each
// byte read as an unsigned char.
int CompareBytes(const void* a, const void* b, size_t size);

// How many bytes of [bytes, bytes + size) equal value (as an unsigned char).
size_t CountByte(const void* bytes, int value, size_t size);

// Copies [from, from + size) to to; the two must not overlap.
void CopyBytes(void* to, const void* from, size_t size);

}  // namespace dedup
