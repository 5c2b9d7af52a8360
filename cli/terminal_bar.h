#pragma once
// The line a terminal shows while a pass runs, redrawn in place:
//   " 42% [##########....]    1.0 GiB / 2.4 GiB    85.3 MiB/s      0:17 left"
// The bytes are the share of the pass done, in bytes of the input: the bar moves over the
// whole pass (reading, sorting, writing), so they run from 0 to the file's size once.

#include <cstdint>
#include <string>

namespace cli {

// done is the share of the pass done (0 to 1), total the input's size, elapsed the
// seconds since the pass began. The rate and the time left show once the pass has run a
// moment ("--" before). Each figure has a field of its own width, so the bar keeps its
// length while the figures change. The line fits width - 1 columns (the last column
// would wrap on some terminals): the bar takes what the figures leave, and is dropped when
// that is too little.
std::string BarLine(double done, uint64_t total, double elapsed, int width);

// A size in bytes as people read it: "512 B", "1.5 KiB", "97.7 MiB", "3.9 GiB".
std::string ReadableSize(double bytes);

}  // namespace cli
