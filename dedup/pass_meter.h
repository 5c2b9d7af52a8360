#pragma once
// Moves the progress bar over a whole pass and asks whether to stop.
//
// The bar runs from 0 to kProgressSteps (0 to 0 for an empty input). A pass is a sequence
// of phases (reading, counting, sorting, writing runs, merging, writing the output), each
// given a share of the bar by what it costs; within a phase the position follows the
// units done (bytes of input, or of runs), so the bar moves steadily and never goes
// back. The lines written are the last phase: the position then follows the lines walked,
// weighted by their occurrences, and ends exactly at the maximum.

#include <atomic>
#include <cstdint>
#include <thread>

#include "dedup/progress.h"
#include "dedup/work_tick.h"

namespace dedup {

class PassMeter {
public:
    // The bar's maximum for a non-empty input.
    static constexpr int32_t kProgressSteps = 1000000;

    // Sets the bar's range: minimum 0, then the maximum once.
    PassMeter(Progress& progress, bool emptyInput);

    // Ends the phase before and starts one that takes share (0 to 1) of the bar and
    // units of work.
    void BeginPhase(double share, uint64_t units);

    // Keeps the last share (0 to 1) of the bar for a walk after the pass's phases: those
    // then fill the bar up to it. Before the first phase.
    void ReserveTail(double share);

    // Ends the phases and starts the walk of ReserveTail, of units of work.
    void BeginTail(uint64_t units);

    // Changes the phase's units, when what it had was an estimate; the bar never goes
    // back. Only on the thread that made the meter.
    void ResizePhase(uint64_t units);

    // Adds units done in the phase. May be called from any of the pass's threads; only
    // the thread that made the meter moves the bar (Tick(0) there shows what the others
    // added). Throws EAbort when a stop is asked.
    void Tick(uint64_t units);

    // A tick bound to this meter, units multiplied by weight.
    WorkTick Ticker(uint64_t weight = 1);

    // Throws EAbort when a stop is asked.
    void ThrowIfStopRequested();

    // Puts the bar at its maximum.
    void Finish();

private:
    // Moves to the fraction of the part of the bar the phases fill.
    void MoveTo(double fraction);

    Progress& progress_;
    const std::thread::id owner_ = std::this_thread::get_id();
    const int32_t max_;
    int32_t shown_ = 0;
    double low_ = 0, high_ = 1;  // the part of the bar the phases fill, as fractions
    double phaseStart_ = 0;
    double phaseSpan_ = 0;
    uint64_t phaseUnits_ = 1;
    std::atomic<uint64_t> done_{0};
};

}  // namespace dedup
