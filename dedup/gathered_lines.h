#pragma once
// Lines that lie scattered over a text, copied one after another in the order they are to
// be written, on the machine's cores: whoever walks them then reads memory in order, and
// the cache misses of reaching every line are paid on many cores at once instead of on one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "dedup/memory/large_allocation.h"

namespace dedup {

class GatheredLines {
public:
    // Copies the count lines line(0) ... line(count - 1) (each a view that any thread may
    // take, valid while this runs), of bytes in all (as BytesFor takes them: the caller,
    // which asks BytesFor first, has them), in shares on the cores where parallel. Throws
    // std::bad_alloc when memory runs out.
    GatheredLines(size_t count, uint64_t bytes, const std::function<std::string_view(size_t)>& line,
                  bool parallel);
    GatheredLines(GatheredLines&&) = default;  // the block stays where it is
    GatheredLines& operator=(GatheredLines&&) = default;

    // What the copy of lines of these bytes in all takes.
    static uint64_t BytesFor(size_t count, uint64_t bytes) {
        // The starts and the end, then the bytes and one more, in whole starts.
        return (count + 1 + (bytes + sizeof(uint64_t)) / sizeof(uint64_t)) * sizeof(uint64_t);
    }

    std::string_view operator[](size_t k) const {
        return {bytes_ + at_[k], static_cast<size_t>(at_[k + 1] - at_[k])};
    }
    // Asks the cache for the k-th line ahead of its use.
    void Prefetch(size_t k) const { __builtin_prefetch(bytes_ + at_[k]); }

private:
    // One block, so that it may take the sort's freed array whole: where each line starts
    // in bytes_, and the end; then the lines' bytes.
    UninitializedLargeVector<uint64_t> block_;
    uint64_t* at_ = nullptr;
    char* bytes_ = nullptr;
};

}  // namespace dedup
