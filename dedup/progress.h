#pragma once
// Where the pass reports how far it has come (a bar with a minimum, a maximum and a
// position, all 32-bit) and where it asks whether to go on. The window adapts its
// progress bar to it; tests record calls.
//
// What a pass does with it (PassMeter has the scale): before the first byte of the input
// is read, SetMin(0) and then SetMax(max) once: max is PassMeter::kProgressSteps for a
// non-empty input, 0 for an empty one (a bar with nothing to do, shown full). Then
// SetPosition with positions that never go down, from the thread that called the pass
// only, ending exactly at max when the pass succeeds. The positions cover the whole pass
// (reading, counting, sorting, writing and merging sorted runs, writing the output), each
// phase by its share of the work; the lines written are the last stretch, a line moving
// the bar by its share of the lines read (its occurrences).

#include <cstdint>

namespace dedup {

class Progress {
public:
    virtual ~Progress() = default;
    virtual void SetMin(int32_t min) = 0;
    virtual void SetMax(int32_t max) = 0;
    virtual void SetPosition(int32_t position) = 0;

    // Polled by the pass while it works, at least every few milliseconds of work in every
    // phase. True asks the pass to stop: it then removes whatever it created and throws
    // EAbort. Called from the thread that called the pass and from the pass's own worker
    // threads (counting, sorting and the last merge run on several), so it must be safe to
    // call from any thread (an atomic flag is).
    virtual bool StopRequested() { return false; }
};

}  // namespace dedup
