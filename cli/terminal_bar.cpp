/*
 * Lays out the percentage and the figures first and gives the bar the columns that remain. Sizes
 * and rates pass through ReadableSize and times through Clock, then RightAligned pads the changing
 * ones to fixed widths. Nothing is kept between calls, so the caller passes the whole state each
 * time.
 */
#include "cli/terminal_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cli {

namespace {

// Before this, the rate swings too much to tell anything.
constexpr double kSettledSeconds = 0.5;
// The narrowest bar worth drawing, brackets included.
constexpr int kNarrowestBar = 7;
// The widest size ("1023.9 KiB") and time left ("99:59:59").
constexpr size_t kSizeWidth = 10, kClockWidth = 8;

std::string RightAligned(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Format(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Rounds before splitting, so 59.6 seconds show as 1:00 and 3661 as 1:01:01.
std::string Clock(double seconds) {
    const long long whole = std::llround(seconds);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

std::string ReadableSize(double bytes) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    return (unit == 0 ? Format("%.0f", bytes) : Format("%.1f", bytes)) + " " + kUnits[unit];
}

std::string BarLine(double done, uint64_t total, double elapsed, int width) {
    done = std::clamp(done, 0.0, 1.0);
    const double bytes = done * static_cast<double>(total);
    // The test of done also keeps the time left from dividing by zero. With 40% done after 12
    // seconds, 12 * 0.6 / 0.4 leaves 18, shown as 0:18.
    const bool settled = elapsed >= kSettledSeconds && done > 0;
    const std::string percent = Format("%3.0f%%", std::floor(done * 100));
    // Each figure in a field of its widest, so that the bar keeps its length.
    std::string figures = " ";
    figures += RightAligned(ReadableSize(bytes), kSizeWidth) + " / " + ReadableSize(total);
    figures += "  " + RightAligned(settled ? ReadableSize(bytes / elapsed) + "/s" : "-- B/s",
                                   kSizeWidth + 2);
    figures +=
        "  " + RightAligned(settled ? Clock(elapsed * (1 - done) / done) : "--:--", kClockWidth);
    figures += " left";

    // One column stays free at the edge and one is the space before the bracket. At width 80 with
    // 54 columns of text, room is 24 and inside 22; 42% done then fills 9.
    const int room = width - 1 - static_cast<int>(percent.size() + figures.size()) - 1;
    if (room < kNarrowestBar) return (percent + figures).substr(0, std::max(0, width - 1));
    const int inside = room - 2;
    const int filled = static_cast<int>(std::floor(done * inside));
    return percent + " [" + std::string(filled, '#') + std::string(inside - filled, '.') + "]" +
           figures;
}

}  // namespace cli
