#include "cli/console_view.h"

#include <cstdio>

#include "cli/error_console.h"
#include "cli/printable_text.h"
#include "cli/terminal_bar.h"

namespace cli {

namespace {

// Often enough for the figures to look alive; rarely enough to cost nothing.
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

}  // namespace

std::string SummaryLine(const std::string& input, const std::string& output,
                        const dedup::PassResult& result, double seconds) {
    char figures[160];
    std::snprintf(figures, sizeof figures, ": %llu lines read, %llu distinct, %llu written, %.2f s",
                  static_cast<unsigned long long>(result.lines),
                  static_cast<unsigned long long>(result.distinct),
                  static_cast<unsigned long long>(result.written), seconds);
    return Printable(input) + " -> " + Printable(output) + figures;
}

void ConsoleView::Starting(const std::string&, uint64_t size) {
    size_ = size;
    max_ = 0;
    start_ = std::chrono::steady_clock::now();
    if (showBar_) Draw(0);
}

void ConsoleView::SetPosition(int32_t position) {
    if (!showBar_) return;
    const auto now = std::chrono::steady_clock::now();
    const bool last = position >= max_;
    if (!last && now - drawn_ < kRedrawEvery) return;
    Draw(max_ > 0 ? static_cast<double>(position) / max_ : 1.0);
}

void ConsoleView::Ended() {
    if (drawnLength_ == 0) return;
    // Wiped, so that what follows starts on a clean line.
    std::string wipe(drawnLength_ + 2, ' ');
    wipe.front() = wipe.back() = '\r';
    WriteError(wipe);
    drawnLength_ = 0;
}

void ConsoleView::WrittenTo(const std::string& input, const std::string& output,
                            const dedup::PassResult& result, double seconds) {
    if (showSummary_)
        WriteError(messagePrefix_ + SummaryLine(input, output, result, seconds) + "\n");
}

void ConsoleView::Draw(double done) {
    drawn_ = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(drawn_ - start_).count();
    std::string line = "\r";
    line += BarLine(done, size_, elapsed, ErrorTerminalWidth());
    const size_t length = line.size() - 1;
    // Written over the line before, which may have been longer.
    if (length < drawnLength_) line.append(drawnLength_ - length, ' ');
    WriteError(line);
    drawnLength_ = length;
}

}  // namespace cli
