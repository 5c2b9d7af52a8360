#pragma once
// How a long step of the pass reports that it is getting on: it calls the tick, from
// whichever of the pass's threads does the work, with the units done since its last
// call (bytes of text, or lines). The tick may throw EAbort to stop the step; a step
// lets that leave it after freeing what it holds. An empty tick is never called.

#include <cstdint>
#include <functional>

namespace dedup {

using WorkTick = std::function<void(uint64_t units)>;

}  // namespace dedup
