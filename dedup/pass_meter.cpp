#include "dedup/pass_meter.h"

#include <algorithm>

#include "dedup/exceptions.h"

namespace dedup {

PassMeter::PassMeter(Progress& progress, bool emptyInput)
    : progress_(progress), max_(emptyInput ? 0 : kProgressSteps) {
    progress_.SetMin(0);
    progress_.SetMax(max_);
}

void PassMeter::BeginPhase(double share, uint64_t units) {
    phaseStart_ = std::min(1.0, phaseStart_ + phaseSpan_);
    phaseSpan_ = std::max(0.0, std::min(share, 1.0 - phaseStart_));
    phaseUnits_ = std::max<uint64_t>(units, 1);
    done_ = 0;
    MoveTo(phaseStart_);
}

void PassMeter::ReserveTail(double share) {
    high_ = 1.0 - std::clamp(share, 0.0, 1.0);
}

void PassMeter::BeginTail(uint64_t units) {
    low_ = high_;
    high_ = 1.0;
    phaseStart_ = 0;
    phaseSpan_ = 1.0;
    phaseUnits_ = std::max<uint64_t>(units, 1);
    done_ = 0;
    MoveTo(0.0);
}

void PassMeter::ResizePhase(uint64_t units) {
    phaseUnits_ = std::max<uint64_t>(units, 1);
}

void PassMeter::Tick(uint64_t units) {
    ThrowIfStopRequested();
    const uint64_t done = done_.fetch_add(units, std::memory_order_relaxed) + units;
    if (std::this_thread::get_id() != owner_) return;
    const double within = std::min(1.0, static_cast<double>(done) / phaseUnits_);
    MoveTo(phaseStart_ + phaseSpan_ * within);
}

WorkTick PassMeter::Ticker(uint64_t weight) {
    return [this, weight](uint64_t units) { Tick(units * weight); };
}

void PassMeter::ThrowIfStopRequested() {
    if (progress_.StopRequested()) throw EAbort();
}

void PassMeter::Finish() {
    shown_ = max_;
    progress_.SetPosition(max_);  // 0 for an empty input, which the window shows full
}

void PassMeter::MoveTo(double fraction) {
    const auto position = static_cast<int64_t>((low_ + fraction * (high_ - low_)) * max_);
    // The maximum itself only once the output is in place.
    const int32_t clamped = static_cast<int32_t>(std::min<int64_t>(position, max_ - 1));
    if (clamped <= shown_) return;
    shown_ = clamped;
    progress_.SetPosition(clamped);
}

}  // namespace dedup
