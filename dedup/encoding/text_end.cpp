/*
 * Finds the first zero code unit in a stream that is fed in pieces of any size. Bytes gather until
 * there are enough to settle the encoding, then they and what follows go through one scan, whose
 * place within a unit carries over from call to call.
 */
#include "dedup/encoding/text_end.h"

#include <algorithm>
#include <cstring>

namespace dedup {

bool TextEnd::Take(const char* bytes, size_t size) {
    if (ended_) return true;
    if (!decided_) {
        const size_t held = std::min(size, kEncodingSniffBytes - start_.size());
        start_.append(bytes, held);
        bytes += held;
        size -= held;
        if (start_.size() < kEncodingSniffBytes) return false;
        if (Decide(false)) return true;
    }
    return Scan(bytes, size);
}

bool TextEnd::Finish() {
    if (!decided_) Decide(true);
    return ended_;
}

bool TextEnd::Decide(bool whole) {
    decided_ = true;
    const TextMark mark = FindTextMark(start_);
    TextEncoding encoding = mark.encoding;
    if (encoding == TextEncoding::Unmarked)
        encoding = unmarked_ ? *unmarked_ : SniffUnmarkedWide(start_, whole);
    unitBytes_ = CodeUnitBytes(encoding);
    // The mark is no text: units count from its end.
    const std::string text = start_.substr(mark.length);
    start_.clear();
    start_.shrink_to_fit();
    return Scan(text.data(), text.size());
}

bool TextEnd::Scan(const char* bytes, size_t size) {
    if (unitBytes_ == 1) {
        ended_ = std::memchr(bytes, '\0', size) != nullptr;
        return ended_;
    }
    for (size_t i = 0; i < size; ++i) {
        // Or-ing a unit's bytes gives 0 only when they are all 0: in UTF-16LE, 41 00 00 00 gives
        // 0x41, then 0, and the text ends there.
        unitBits_ |= static_cast<unsigned char>(bytes[i]);
        if (++unitOffset_ < unitBytes_) continue;
        if (unitBits_ == 0) return ended_ = true;
        unitOffset_ = 0;
        unitBits_ = 0;
    }
    return false;
}

}  // namespace dedup
