#pragma once
// Where the pass reports how far it has come (a bar with a minimum, a maximum and a
// position, all 32-bit) and where it asks whether to go on. The window adapts its
// progress bar to it; tests record calls. Calls come from the pass's own thread.

#include <cstdint>
#include <limits>

namespace dedup {

class Progress {
public:
    virtual ~Progress() = default;
    virtual void SetMin(int32_t min) = 0;
    virtual void SetMax(int32_t max) = 0;
    virtual void SetPosition(int32_t position) = 0;

    // Polled by the pass while it works, often enough to stop within a fraction of a
    // second; true asks it to stop: it then removes whatever it created and throws EAbort.
    virtual bool StopRequested() { return false; }
};

// Maps line positions onto the bar's 32-bit range: one step per line while the count
// fits, otherwise one step per so many lines that the count fits.
class ProgressScale {
public:
    explicit ProgressScale(uint64_t count)
        : divisor_(count <= kLimit ? 1 : (count + kLimit - 1) / kLimit) {}
    int32_t operator()(uint64_t position) const {
        return static_cast<int32_t>(position / divisor_);
    }

private:
    static constexpr uint64_t kLimit = std::numeric_limits<int32_t>::max();
    uint64_t divisor_;
};

}  // namespace dedup
