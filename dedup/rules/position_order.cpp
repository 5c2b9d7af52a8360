#include "dedup/rules/position_order.h"

#include <algorithm>
#include <queue>

#include "dedup/exceptions.h"

namespace dedup {

namespace {
constexpr size_t kStep = 4096;
}

PositionOrder::PositionOrder(std::string folder, uint64_t memoryBytes, size_t ioBuffer)
    : folder_(std::move(folder)), memoryBytes_(memoryBytes), ioBuffer_(ioBuffer) {}

PositionOrder::~PositionOrder() = default;

void PositionOrder::Add(std::string_view first, uint64_t count, uint64_t position) {
    if (!held_.empty() &&
        bytes_.size() + first.size() + (held_.size() + 1) * sizeof(Held) > memoryBytes_) {
        Spill();
    }
    CatchingOutOfMemory([&] {
        held_.push_back({position, count, bytes_.size(), first.size()});
        bytes_.append(first);
    });
}

void PositionOrder::SortHeld() {
    // Stable: groups of one position come out in the order they were added.
    std::stable_sort(held_.begin(), held_.end(),
                     [](const Held& a, const Held& b) { return a.position < b.position; });
}

void PositionOrder::Spill() {
    if (!runs_) runs_ = std::make_unique<ScratchFile>(folder_);
    SortHeld();
    RunWriter writer(*runs_, ioBuffer_, UINT64_MAX, true);
    writer.BeginRun();
    for (const Held& held : held_)
        writer.Add({bytes_.data() + held.at, held.size}, held.count, false, held.position);
    extents_.push_back(writer.EndRun());
    held_.clear();
    bytes_.clear();
}

void PositionOrder::Emit(const Sink& sink, const std::function<void()>& onStep) {
    if (!runs_) {
        SortHeld();
        for (size_t k = 0; k < held_.size(); ++k) {
            if (k % kStep == kStep - 1) onStep();
            sink({bytes_.data() + held_[k].at, held_[k].size}, held_[k].count);
        }
        return;
    }
    if (!held_.empty()) Spill();
    std::string().swap(bytes_);
    std::vector<Held>().swap(held_);
    // The runs' readers share the memory the held groups had.
    const size_t buffer = static_cast<size_t>(
        std::clamp<uint64_t>(memoryBytes_ / std::max<size_t>(extents_.size(), 1), 4096, ioBuffer_));
    std::vector<std::unique_ptr<RunReader>> readers;
    using Head = std::pair<uint64_t, size_t>;  // position, reader
    std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
    for (const RunExtent& extent : extents_) {
        readers.push_back(
            std::make_unique<RunReader>(*runs_, extent.begin, extent.end, buffer, true, true));
        if (readers.back()->Next()) heads.push({readers.back()->Position(), readers.size() - 1});
    }
    for (size_t k = 0; !heads.empty(); ++k) {
        if (k % kStep == kStep - 1) onStep();
        const size_t r = heads.top().second;
        heads.pop();
        sink(readers[r]->Line(), readers[r]->Count());
        if (readers[r]->Next()) heads.push({readers[r]->Position(), r});
    }
}

}  // namespace dedup
