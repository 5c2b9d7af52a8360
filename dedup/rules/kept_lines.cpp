#include "dedup/rules/kept_lines.h"

#include <charconv>

namespace dedup {

KeptLines::KeptLines(TextOutput& output, DedupMode mode, bool withCount, PassResult& result,
                     RepeatedGroups* repeated)
    : output_(output), mode_(mode), withCount_(withCount), result_(result), repeated_(repeated) {}

void KeptLines::WriteHeader() {
    const std::string header = std::move(*header_);
    header_.reset();
    output_.WriteLine(header);
}

void KeptLines::WriteCount(uint64_t count) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits - 1, count).ptr;
    *end++ = '\t';
    output_.WritePart({digits, static_cast<size_t>(end - digits)});
}

}  // namespace dedup
