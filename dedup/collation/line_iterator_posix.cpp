/*
 * Feeds ICU a line as UTF-16 code units, decoding one code point at a time from UTF-8,
 * table-mapped bytes or ready units, with no decoded copy. The callbacks set up in the constructor
 * share one position: the offset of the current code point, a flag for standing between its two
 * surrogates, and a count of units from the start. SkipSharedStart belongs before any iteration,
 * since it moves the start of both lines and resets their positions; Rest then returns what
 * remains.
 */
#include "dedup/collation/line_iterator_posix.h"

#include <unicode/utf16.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace dedup {

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

LineIterator::LineIterator(const LineText& text) : text_(text) {
    // The callbacks find their object through this pointer, so the object must stay at its address
    // while ICU uses the iterator.
    iter_.context = this;
    iter_.getIndex = [](UCharIterator* iter, UCharIteratorOrigin origin) -> int32_t {
        LineIterator& self = Of(iter);
        if (origin == UITER_CURRENT) return self.Index();
        if (origin == UITER_START || origin == UITER_ZERO) return 0;
        // The length: not kept, and seldom asked.
        const uint64_t at = self.at_;
        const bool inTrail = self.inTrail_;
        const uint64_t index = self.index_;
        // Walks from the current position to the end, so the cost grows with what is left; the
        // three saved fields are the whole position and put it back.
        while (self.Next() >= 0) {
        }
        const int32_t length = self.Index();
        self.at_ = at;
        self.inTrail_ = inTrail;
        self.index_ = index;
        return length;
    };
    iter_.move = [](UCharIterator* iter, int32_t delta, UCharIteratorOrigin origin) {
        return Of(iter).Move(delta, origin);
    };
    iter_.hasNext = [](UCharIterator* iter) -> UBool { return Of(iter).at_ < Of(iter).text_.size; };
    iter_.hasPrevious = [](UCharIterator* iter) -> UBool {
        // Between the halves of the first pair at_ still equals start_, yet the lead surrogate
        // lies behind.
        return Of(iter).at_ > Of(iter).start_ || Of(iter).inTrail_;
    };
    iter_.current = [](UCharIterator* iter) { return Of(iter).Current(); };
    iter_.next = [](UCharIterator* iter) { return Of(iter).Next(); };
    iter_.previous = [](UCharIterator* iter) { return Of(iter).Previous(); };
    iter_.reservedFn = [](UCharIterator*, int32_t) -> int32_t { return 0; };
    iter_.getState = [](const UCharIterator*) -> uint32_t { return UITER_NO_STATE; };
    iter_.setState = [](UCharIterator*, uint32_t, UErrorCode* status) {
        if (status != nullptr && U_SUCCESS(*status)) *status = U_UNSUPPORTED_ERROR;
    };
}

// A UTF-8 character never has more units than bytes: one to three bytes give one unit, four give
// two.
uint64_t LineIterator::UnitsLeftAtMost() const {
    return text_.size - at_;
}

LineText LineIterator::Rest() const {
    LineText rest = text_;
    const uint64_t width = text_.form == LineText::Form::kUtf16 ? 2 : 1;
    rest.data = static_cast<const char*>(text_.data) + start_ * width;
    rest.size = text_.size - start_;
    return rest;
}

// The code point at a place where one starts, and its length in bytes or units.
char32_t LineIterator::CodePointAt(uint64_t at, uint64_t& length) const {
    length = 1;
    switch (text_.form) {
        case LineText::Form::kBytes:
            return (*text_.table)[static_cast<const unsigned char*>(text_.data)[at]];
        case LineText::Form::kUtf16:
            return static_cast<const char16_t*>(text_.data)[at];
        case LineText::Form::kUtf8:
            break;
    }
    // The lead byte alone sets the length and nothing is checked, so the text must be valid UTF-8:
    // E2 82 AC gives 0x2000 + 0x80 + 0x2C = U+20AC.
    const auto* s = static_cast<const unsigned char*>(text_.data) + at;
    if (s[0] < 0x80) return s[0];
    if (s[0] < 0xE0) {
        length = 2;
        return (s[0] & 0x1Fu) << 6 | (s[1] & 0x3Fu);
    }
    if (s[0] < 0xF0) {
        length = 3;
        return (s[0] & 0x0Fu) << 12 | (s[1] & 0x3Fu) << 6 | (s[2] & 0x3Fu);
    }
    length = 4;
    return (s[0] & 0x07u) << 18 | (s[1] & 0x3Fu) << 12 | (s[2] & 0x3Fu) << 6 | (s[3] & 0x3Fu);
}

// Where the code point before the one at at starts.
uint64_t LineIterator::CodePointBefore(uint64_t at) const {
    --at;
    if (text_.form == LineText::Form::kUtf8) {
        const auto* s = static_cast<const unsigned char*>(text_.data);
        while (at > start_ && IsContinuation(s[at])) --at;
    }
    return at;
}

UChar32 LineIterator::Next() {
    if (at_ >= text_.size) return U_SENTINEL;
    uint64_t length;
    const char32_t c = CodePointAt(at_, length);
    ++index_;
    if (c <= 0xFFFF) {
        at_ += length;
        return static_cast<UChar32>(c);
    }
    // U+1F600 takes two calls: the first returns D83D and leaves at_ in place, the second returns
    // DE00 and moves on by the length.
    if (!inTrail_) {
        inTrail_ = true;
        return U16_LEAD(c);
    }
    inTrail_ = false;
    at_ += length;
    return U16_TRAIL(c);
}

UChar32 LineIterator::Previous() {
    uint64_t length;
    if (inTrail_) {
        inTrail_ = false;
        --index_;
        return U16_LEAD(CodePointAt(at_, length));
    }
    if (at_ <= start_) return U_SENTINEL;
    at_ = CodePointBefore(at_);
    --index_;
    const char32_t c = CodePointAt(at_, length);
    if (c <= 0xFFFF) return static_cast<UChar32>(c);
    // Going back, the trail half comes first; the flag makes the next call return the lead without
    // moving at_.
    inTrail_ = true;
    return U16_TRAIL(c);
}

UChar32 LineIterator::Current() const {
    if (at_ >= text_.size) return U_SENTINEL;
    uint64_t length;
    const char32_t c = CodePointAt(at_, length);
    if (c <= 0xFFFF) return static_cast<UChar32>(c);
    return inTrail_ ? U16_TRAIL(c) : U16_LEAD(c);
}

int32_t LineIterator::Index() const {
    return index_ <= INT32_MAX ? static_cast<int32_t>(index_) : UITER_UNKNOWN_INDEX;
}

int32_t LineIterator::Move(int32_t delta, UCharIteratorOrigin origin) {
    if (origin == UITER_START || origin == UITER_ZERO) {
        Restart(start_);
    } else if (origin == UITER_LIMIT || origin == UITER_LENGTH) {
        while (Next() >= 0) {
        }
    }
    // Stops early at either end of the text, so the move may be shorter than asked.
    for (; delta > 0 && Next() >= 0; --delta) {
    }
    for (; delta < 0 && Previous() >= 0; ++delta) {
    }
    return Index();
}

void LineIterator::Restart(uint64_t at) {
    at_ = at;
    inTrail_ = false;
    index_ = 0;
}

void LineIterator::SkipSharedStart(LineIterator& a, LineIterator& b, uint64_t margin) {
    uint64_t shared = 0;
    // Equal bytes mean equal characters only under the same table.
    if (a.text_.form == b.text_.form && a.text_.table == b.text_.table) {
        // The same form: what the lines share is what their bytes or units share.
        const uint64_t width = a.text_.form == LineText::Form::kUtf16 ? 2 : 1;
        const auto* p = static_cast<const char*>(a.text_.data);
        const auto* q = static_cast<const char*>(b.text_.data);
        const uint64_t common = std::min(a.text_.size, b.text_.size) * width;
        constexpr uint64_t kBlock = 1 << 16;
        // Only whole blocks count, so the start may lie further back than margin requires: a first
        // difference at byte 150000 gives 131072 shared bytes, and a margin of 1000 starts UTF-8
        // text at 130072 or a little before.
        while (shared + kBlock <= common && std::memcmp(p + shared, q + shared, kBlock) == 0)
            shared += kBlock;
        shared /= width;
        if (shared <= margin) return;
        uint64_t at = shared - margin;
        // Back to where a character starts, the same place in both.
        if (a.text_.form == LineText::Form::kUtf8) {
            while (at > 0 && IsContinuation(static_cast<const unsigned char*>(a.text_.data)[at]))
                --at;
        } else if (a.text_.form == LineText::Form::kUtf16 &&
                   U16_IS_TRAIL(static_cast<const char16_t*>(a.text_.data)[at])) {
            --at;
        }
        a.start_ = b.start_ = at;
        a.Restart(at);
        b.Restart(at);
        return;
    }
    // Lines read in different forms (UTF-8 beside a legacy code page): unit by unit.
    for (;;) {
        const UChar32 x = a.Next();
        const UChar32 y = b.Next();
        if (x != y || x < 0) break;
        ++shared;
    }
    // Each line is walked again because the same units can span different byte counts, such as a
    // letter of two bytes in UTF-8 and one in a code page.
    for (LineIterator* line : {&a, &b}) {
        line->Restart(line->start_);
        if (shared <= margin) continue;
        // The same units in both: both stop at the same place, never between the two
        // halves of a surrogate pair.
        UChar32 last = 0;
        for (uint64_t n = 0; n < shared - margin; ++n) last = line->Next();
        // Previous returns to the start of the pair in either form, by clearing inTrail_ or by
        // stepping back one unit.
        if (U16_IS_LEAD(last)) line->Previous();
        line->start_ = line->at_;
        line->Restart(line->at_);
    }
}

}  // namespace dedup
