#pragma once
// Puts groups of lines into the order of their first occurrences: held in memory while
// they fit memoryBytes, beyond that through runs sorted by position in a scratch file in
// folder, merged at the end.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dedup/files/scratch_file.h"
#include "dedup/rules/run_file.h"

namespace dedup {

class PositionOrder {
public:
    using Sink = std::function<void(std::string_view first, uint64_t count)>;

    // folder ends in its delimiter; ioBuffer is the size of each run's write and read buffer.
    PositionOrder(std::string folder, uint64_t memoryBytes, size_t ioBuffer);
    ~PositionOrder();

    // Takes a group: its first occurrence as it stood (copied), its lines, its position.
    // Throws EOutOfResources "Unable to insert a line" when memory runs out, and as
    // ScratchFile when a run cannot be written.
    void Add(std::string_view first, uint64_t count, uint64_t position);

    // Hands every group to sink, earliest first (groups of one position in the order they
    // were added); every so many groups calls onStep (which may throw to stop). Call once.
    void Emit(const Sink& sink, const std::function<void()>& onStep);

private:
    struct Held {
        uint64_t position, count, at, size;  // where its bytes lie in bytes_
    };
    void SortHeld();
    void Spill();

    const std::string folder_;
    const uint64_t memoryBytes_;
    const size_t ioBuffer_;
    std::vector<Held> held_;
    std::string bytes_;
    std::unique_ptr<ScratchFile> runs_;
    std::vector<RunExtent> extents_;
};

}  // namespace dedup
