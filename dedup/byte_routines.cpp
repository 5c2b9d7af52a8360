#include "dedup/byte_routines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dedup {

#if defined(__SSE2__)

namespace {

constexpr size_t kBlock = 16;

__m128i Load(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// One bit a byte: set where the block at a equals the block at b.
unsigned EqualBytes(const unsigned char* a, const unsigned char* b) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load(a), Load(b))));
}

// Reads size bytes (at most 8) as one number, the first byte highest: numbers of equal size
// then compare as their bytes do.
template <typename Word>
Word HighFirst(const unsigned char* at) {
    Word word = 0;
    __builtin_memcpy(&word, at, sizeof word);  // a fixed size: no call
    if constexpr (sizeof(Word) == 8) {
        return __builtin_bswap64(word);
    } else {
        return __builtin_bswap32(word);
    }
}

// Compares a and b of size bytes, sizeof(Word) <= size <= 2 sizeof(Word): the first
// sizeof(Word) bytes, then the last (overlapping where size is smaller).
template <typename Word>
int CompareWords(const unsigned char* a, const unsigned char* b, size_t size) {
    for (const size_t at : {size_t{0}, size - sizeof(Word)}) {
        const Word x = HighFirst<Word>(a + at);
        const Word y = HighFirst<Word>(b + at);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

template <typename Word>
void CopyWords(unsigned char* to, const unsigned char* from, size_t size) {
    Word head = 0, tail = 0;
    __builtin_memcpy(&head, from, sizeof head);
    __builtin_memcpy(&tail, from + size - sizeof tail, sizeof tail);
    __builtin_memcpy(to, &head, sizeof head);
    __builtin_memcpy(to + size - sizeof tail, &tail, sizeof tail);
}

}  // namespace

const void* FindByte(const void* bytes, int value, size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    const auto byte = static_cast<unsigned char>(value);
    if (size >= kBlock) {
        const __m128i wanted = _mm_set1_epi8(static_cast<char>(byte));
        const auto matches = [&](size_t at) {
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load(p + at), wanted)));
        };
        size_t at = 0;
        for (; at + kBlock <= size; at += kBlock) {
            if (const unsigned m = matches(at)) return p + at + __builtin_ctz(m);
        }
        // The last block ends at the end; the bytes it shares with the one before hold
        // no match.
        if (at < size) {
            if (const unsigned m = matches(size - kBlock))
                return p + size - kBlock + __builtin_ctz(m);
        }
        return nullptr;
    }
    for (size_t at = 0; at < size; ++at) {
        if (p[at] == byte) return p + at;
    }
    return nullptr;
}

int CompareBytes(const void* a, const void* b, size_t size) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    if (size >= kBlock) {
        // The index of the first unequal byte of the block at, or -1.
        const auto firstDifference = [&](size_t at) -> ptrdiff_t {
            constexpr unsigned kAllEqual = 0xffff;
            const unsigned equal = EqualBytes(x + at, y + at);
            if (equal == kAllEqual) return -1;
            return static_cast<ptrdiff_t>(at + __builtin_ctz(~equal & kAllEqual));
        };
        size_t at = 0;
        ptrdiff_t k = -1;
        for (; at + kBlock <= size && k < 0; at += kBlock) k = firstDifference(at);
        // The last block ends at the end; the bytes it shares with the one before are equal.
        if (k < 0 && at < size) k = firstDifference(size - kBlock);
        if (k < 0) return 0;
        return x[k] < y[k] ? -1 : 1;
    }
    if (size >= 8) return CompareWords<uint64_t>(x, y, size);
    if (size >= 4) return CompareWords<uint32_t>(x, y, size);
    for (size_t at = 0; at < size; ++at) {
        if (x[at] != y[at]) return x[at] < y[at] ? -1 : 1;
    }
    return 0;
}

size_t CountByte(const void* bytes, int value, size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    const auto byte = static_cast<unsigned char>(value);
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(byte));
    const __m128i zero = _mm_setzero_si128();
    // Each byte lane counts its matches (an equal byte compares as -1) for up to 255 blocks,
    // then the lanes are summed.
    constexpr size_t kBlocksPerSum = 255;
    size_t count = 0;
    size_t at = 0;
    while (at + kBlock <= size) {
        __m128i lanes = zero;
        const size_t blocks = std::min((size - at) / kBlock, kBlocksPerSum);
        for (size_t k = 0; k < blocks; ++k, at += kBlock)
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(Load(p + at), wanted));
        const __m128i sums = _mm_sad_epu8(lanes, zero);  // one sum in each half
        count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<size_t>(_mm_extract_epi16(sums, 4));
    }
    for (; at < size; ++at) count += p[at] == byte;
    return count;
}

void CopyBytes(void* to, const void* from, size_t size) {
    auto* o = static_cast<unsigned char*>(to);
    const auto* p = static_cast<const unsigned char*>(from);
    if (size >= kBlock) {
        for (size_t at = 0; at + kBlock <= size; at += kBlock)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + at), Load(p + at));
        // The last block ends at the end, over part of the one before.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + size - kBlock), Load(p + size - kBlock));
    } else if (size >= 8) {
        CopyWords<uint64_t>(o, p, size);
    } else if (size >= 4) {
        CopyWords<uint32_t>(o, p, size);
    } else if (size > 0) {
        // 1 to 3 bytes: the first, the middle and the last.
        const unsigned char first = p[0], middle = p[size / 2], end = p[size - 1];
        o[0] = first;
        o[size / 2] = middle;
        o[size - 1] = end;
    }
}

#else
// Without SSE2 the C library's own, and a byte at a time: no such build replaces the C
// library's (the Windows programs are x86-64 ones).

const void* FindByte(const void* bytes, int value, size_t size) {
    return size == 0 ? nullptr : std::memchr(bytes, value, size);
}

int CompareBytes(const void* a, const void* b, size_t size) {
    return size == 0 ? 0 : std::memcmp(a, b, size);
}

size_t CountByte(const void* bytes, int value, size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    return static_cast<size_t>(std::count(p, p + size, static_cast<unsigned char>(value)));
}

void CopyBytes(void* to, const void* from, size_t size) {
    if (size != 0) std::memcpy(to, from, size);
}
#endif

}  // namespace dedup
