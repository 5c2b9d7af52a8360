#pragma once
// Splits a text buffer into lines, the way the list loads a file:
// - a line runs up to the next CR, LF or NUL, or to the end of the text;
// - after a line one CR is skipped, then one LF: CR LF, CR and LF each end one line,
//   while LF CR ends a line and then an empty one;
// - a NUL ends the text (the line before it still counts);
// - the last line counts without a break after it, and a break at the very end adds
//   no empty line.
// Header-only so the per-line callback inlines into the caller's loop.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "dedup/byte_routines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dedup {

// The text that takes part in splitting: everything before the first NUL.
inline std::string_view TextBeforeNul(std::string_view buffer) {
    const void* nul = std::memchr(buffer.data(), '\0', buffer.size());
    return nul ? buffer.substr(0, static_cast<const char*>(nul) - buffer.data()) : buffer;
}

// Index of the first CR or LF in text[from, size), or size when there is none.
inline size_t FindLineBreak(const char* text, size_t from, size_t size) {
    size_t i = from;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
        if (mask != 0) return i + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; i < size; ++i) {
        if (text[i] == '\r' || text[i] == '\n') return i;
    }
    return size;
}

// How many lines text holds at most, for sizing tables: its line feeds, or when it has none
// its carriage returns, plus one (lone CRs in a file with LFs make it an undercount).
inline size_t EstimateLineCount(std::string_view text) {
    const size_t feeds = CountByte(text.data(), '\n', text.size());
    return (feeds != 0 ? feeds : CountByte(text.data(), '\r', text.size())) + 1;
}

// Where the next line starts after a line that ends at end (a CR, an LF, or size): one CR
// is skipped, then one LF.
inline size_t AfterLineBreak(const char* text, size_t end, size_t size) {
    if (end < size && text[end] == '\r') ++end;
    if (end < size && text[end] == '\n') ++end;
    return end;
}

// The text cut in at most shares parts of about equal size, each but the last ending just
// after a line feed: a line always starts there, so that each part splits into the lines
// the whole text holds there.
inline std::vector<std::string_view> CutAfterLineFeeds(std::string_view text, size_t shares) {
    std::vector<std::string_view> parts;
    size_t begin = 0;
    for (size_t s = 1; s <= shares && begin < text.size(); ++s) {
        size_t end = text.size();
        if (s < shares) {
            const size_t target = std::max(begin, text.size() * s / shares);
            const void* feed = std::memchr(text.data() + target, '\n', text.size() - target);
            if (feed != nullptr) end = static_cast<const char*>(feed) - text.data() + 1;
        }
        parts.push_back(text.substr(begin, end - begin));
        begin = end;
    }
    return parts;
}

// Calls onLine(std::string_view line) for every line of buffer, in file order.
template <typename OnLine>
void SplitLines(std::string_view buffer, OnLine&& onLine) {
    const std::string_view text = TextBeforeNul(buffer);
    const char* data = text.data();
    const size_t size = text.size();
    size_t start = 0;
    while (start < size) {
        const size_t end = FindLineBreak(data, start, size);
        onLine(std::string_view(data + start, end - start));
        start = AfterLineBreak(data, end, size);
    }
}

// Where the complete lines of the first size bytes of a text end: after the last LF, else
// after the last CR whose next byte is known (a CR at the very end may be the first half of
// a CR LF); 0 when no line ends there. A chunk cut there splits into the same lines.
inline size_t CompleteLinesEnd(const char* text, size_t size) {
    for (size_t i = size; i > 0; --i) {
        if (text[i - 1] == '\n') return i;
        if (text[i - 1] == '\r' && i < size) return i;
    }
    return 0;
}

// Takes the first line off text (which holds no NUL) and returns it; text then starts
// where the next line does.
inline std::string_view TakeFirstLine(std::string_view& text) {
    const size_t end = FindLineBreak(text.data(), 0, text.size());
    const std::string_view line = text.substr(0, end);
    text = text.substr(AfterLineBreak(text.data(), end, text.size()));
    return line;
}

}  // namespace dedup
