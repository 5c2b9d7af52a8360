#include "dedup/gathered_lines.h"

#include <cstring>
#include <stdexcept>

#include "dedup/parallel_tasks.h"

namespace dedup {

GatheredLines::GatheredLines(size_t count, uint64_t bytes,
                             const std::function<std::string_view(size_t)>& line, bool parallel) {
    block_.resize(BytesFor(count, bytes) / sizeof(uint64_t));
    at_ = block_.data();
    bytes_ = reinterpret_cast<char*>(at_ + count + 1);
    at_[0] = 0;
    for (size_t k = 0; k < count; ++k) at_[k + 1] = at_[k] + line(k).size();
    // The block holds bytes of lines and no more.
    if (at_[count] != bytes)
        throw std::logic_error("GatheredLines: the lines' bytes are not as told");
    // Many shares, so that threads that meet longer lines do not hold the rest up.
    constexpr size_t kAhead = 16;  // the lines lie scattered over their text
    RunOverRanges(count, parallel ? 4 * Cores() : 1, parallel,
                  [&](size_t, size_t begin, size_t end) {
                      for (size_t k = begin; k < end; ++k) {
                          if (k + kAhead < end) __builtin_prefetch(line(k + kAhead).data());
                          const std::string_view from = line(k);
                          if (!from.empty()) std::memcpy(bytes_ + at_[k], from.data(), from.size());
                      }
                  });
}

}  // namespace dedup
