#pragma once
// A line of any length as ICU's character iterator, for comparing lines beyond the 2^31 - 1
// code units that ICU's calls on whole strings take. ICU's comparison of two iterators
// steps through them one code unit at a time and asks their positions only when the
// collation checks its input's normal form (and then within a few characters).

#include <unicode/uiter.h>

#include <cstdint>
#include <string_view>

#include "dedup/collation/collation_ranks.h"

namespace dedup {

// The text of a line as the collation reads it: valid UTF-8, bytes each one character by a
// table, or code units decoded beforehand.
struct LineText {
    enum class Form { kUtf8, kBytes, kUtf16 };
    Form form;
    const void* data;
    uint64_t size;  // bytes or code units
    const CollationRanks::ByteTable* table = nullptr;

    static LineText Utf8(std::string_view line) { return {Form::kUtf8, line.data(), line.size()}; }
    static LineText Bytes(std::string_view line, const CollationRanks::ByteTable& table) {
        return {Form::kBytes, line.data(), line.size(), &table};
    }
    static LineText Utf16(std::u16string_view units) {
        return {Form::kUtf16, units.data(), units.size()};
    }
};

class LineIterator {
public:
    explicit LineIterator(const LineText& text);
    LineIterator(const LineIterator&) = delete;
    LineIterator& operator=(const LineIterator&) = delete;

    UCharIterator* Get() { return &iter_; }

    // At most how many code units lie from the current position to the end.
    uint64_t UnitsLeftAtMost() const;

    // The text from the iterator's start (after SkipSharedStart) to the end.
    LineText Rest() const;

    // Moves a and b from their starts past the code units they share up to margin units
    // before the first that differs, and makes that their start: ICU counts a shared start
    // in 32 bits. The collation of what is left gives the order of the whole lines, as
    // ICU itself skips what lines share, as long as ICU's own step back from the first
    // difference to a safe place (over contractions and combining marks) stays within
    // margin.
    static void SkipSharedStart(LineIterator& a, LineIterator& b, uint64_t margin);

private:
    static LineIterator& Of(UCharIterator* iter) {
        return *static_cast<LineIterator*>(const_cast<void*>(iter->context));
    }
    char32_t CodePointAt(uint64_t at, uint64_t& length) const;
    uint64_t CodePointBefore(uint64_t at) const;
    UChar32 Next();
    UChar32 Previous();
    UChar32 Current() const;
    int32_t Index() const;
    int32_t Move(int32_t delta, UCharIteratorOrigin origin);
    void Restart(uint64_t at);

    LineText text_;
    uint64_t start_ = 0;    // where previous() stops
    uint64_t at_ = 0;       // the current code point (byte or unit)
    bool inTrail_ = false;  // UTF-8: the lead surrogate of the code point at at_ was returned
    uint64_t index_ = 0;    // code units from start_
    UCharIterator iter_{};
};

}  // namespace dedup
