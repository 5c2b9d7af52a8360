#pragma once
// What a window says once a pass has ended, and which rules are in force, the same for every
// window and in the window's language (UTF-8). The result stays in the window until the next
// pass: one line in the place of the bar, which names the output, and the whole of it, with
// the full paths and where a text was cut, for the line's tooltip.

#include <optional>
#include <string>

#include "batch_job.h"
#include "dedup/dedup_pass.h"
#include "window_texts.h"

namespace shell {

// How a pass over one file or several ended, as the result tells it.
enum class Ending {
    Finished,  // every file done, written or failed, and at least one written
    Stopped,   // stopped by the user: the file being written left as it was
    Failed,    // every file failed
};
Ending EndingOf(const BatchOutcome& outcome);

struct ResultText {
    // One line for the window, the output's file name first:
    //   "Done: list_out.txt — read 5, distinct 3, written 3"
    //   "Done, text cut at a NUL: list_out.txt — read 5, distinct 3, written 3"
    //   "Stopped: nothing written"            "Failed: list.txt"
    //   "Done: files written 2, failed 1"     "Stopped: files written 1, failed 0"
    std::string line;
    // The line's tooltip: the ending, then each output written by its full path with its
    // figures and where its text was cut, then each failure's path and message (the core's
    // English message).
    std::string details;
};
ResultText DescribeOutcome(const BatchOutcome& outcome, Language language);

// The rules a pass runs with, for the bar's and the result's tooltips, in the menu's order:
// "Rules: Keep line order, Ignore case", "Rules: Ignore case, Except the lines of
// /home/me/stop.txt" (each list of exceptLists by its whole path), or "Rules: none".
std::string DescribeRules(const dedup::PassOptions& options, Language language);
// The same for a pass with those rules and no list.
std::string DescribeRules(const dedup::LineRules& rules, Language language);

// The output the last pass wrote, for "Open the output's folder": the last file written,
// or nothing when none was.
std::optional<std::string> LastOutputWritten(const BatchOutcome& outcome);

}  // namespace shell
