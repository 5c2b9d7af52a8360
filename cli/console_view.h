#pragma once
// What nembrel-cli shows of its passes, all on standard error: while a pass runs, a bar
// redrawn in place (terminal_bar.h), when standard error is a terminal; after each file
// written, one line of figures. Either can be left out (--quiet leaves out both).

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "cli/pass_driver.h"

namespace cli {

class ConsoleView : public PassView {
public:
    // messagePrefix goes before each line of figures: the program's name.
    ConsoleView(std::string messagePrefix, bool showBar, bool showSummary)
        : messagePrefix_(std::move(messagePrefix)), showBar_(showBar), showSummary_(showSummary) {}

    void SetMax(int32_t max) override { max_ = max; }
    void SetPosition(int32_t position) override;
    void Starting(const std::string& path, uint64_t size) override;
    void Ended() override;
    void WrittenTo(const std::string& input, const std::string& output,
                   const dedup::PassResult& result, double seconds) override;

private:
    void Draw(double done);

    const std::string messagePrefix_;
    const bool showBar_;
    const bool showSummary_;
    uint64_t size_ = 0;
    int32_t max_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point drawn_;
    size_t drawnLength_ = 0;  // 0 when no bar is on the terminal
};

// The line of figures for an output written, without the program's name:
// "list.txt -> list_out.txt: 6 lines read, 4 distinct, 4 written, 0.01 s"; input and output
// as PassView::WrittenTo names them, their control characters escaped (Printable).
std::string SummaryLine(const std::string& input, const std::string& output,
                        const dedup::PassResult& result, double seconds);

}  // namespace cli
