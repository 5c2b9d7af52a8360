#pragma once
// Runs the pass as the window does: on a worker thread, while the window's thread waits
// in an event loop that repaints the window and shows the progress on the bar but holds
// back user input until the pass has ended, so that nothing can change mid-pass.
// While the lines load, before the pass sets the bar's range, the bar shows that work is
// going on (Qt's busy bar). Returns when the pass has ended; a failure of the pass is
// rethrown here, with the bar back as it was.

#include <string>

#include "dedup/dedup_pass.h"

class QProgressBar;

dedup::PassResult RunPassWithLiveBar(const std::string& inputPath, dedup::DedupMode mode,
                                     QProgressBar* bar);
