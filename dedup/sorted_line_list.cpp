#include "dedup/sorted_line_list.h"

#include <algorithm>
#include <new>

#include "dedup/collation/line_collator.h"
#include "dedup/exceptions.h"
#include "dedup/line_sorter.h"
#include "dedup/memory/large_allocation.h"

namespace dedup {

void SortedLineList::LoadFromFile(const std::string& path) {
    LoadFromFile(path, UserCollationLocaleName());
}

void SortedLineList::LoadFromFile(const std::string& path, std::string_view localeName) {
    FileBuffer buffer = FileBuffer::ReadWhole(path);

    buffer_ = FileBuffer();
    sorted_ = {};
    runEnds_ = {};
    count_ = 0;

    CatchingOutOfMemory([&] {
        LineCollator collator(localeName);
        DistinctLines distinct = CountDistinctLines(buffer.Text());
        DistinctLines sorted = SortDistinctLines(buffer.Text(), std::move(distinct), collator);
        ReleaseFreedLarge();  // nothing more is taken for the list
        uint64_t count = 0;
        for (const DistinctLine& line : sorted) count += line.count;
        buffer_ = std::move(buffer);
        sorted_ = std::move(sorted);
        count_ = count;
    });
}

std::string SortedLineList::Strings(int64_t i) const {
    if (i < 0 || static_cast<uint64_t>(i) >= count_) {
        throw EStringListError(messages::ListIndexOutOfBounds(i));
    }
    if (runEnds_.empty()) {
        runEnds_.reserve(sorted_.size());
        uint64_t end = 0;
        for (const DistinctLine& line : sorted_) runEnds_.push_back(end += line.count);
    }
    const size_t k = std::upper_bound(runEnds_.begin(), runEnds_.end(), static_cast<uint64_t>(i)) -
                     runEnds_.begin();
    return std::string(Distinct(k));
}

}  // namespace dedup
