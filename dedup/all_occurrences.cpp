/*
 * Reads the input in blocks of 1 MiB at first, cuts them into complete lines and looks each one up
 * among the repeated groups. A match goes straight to the output, or into the position order,
 * which is emitted only once the input has ended. The unfinished line at a block's end is carried
 * into the next.
 */
#include "dedup/all_occurrences.h"

#include <cstring>
#include <optional>
#include <vector>

#include "dedup/exceptions.h"
#include "dedup/line_splitter.h"
#include "dedup/rules/position_order.h"

namespace dedup {

void WriteAllOccurrences(TextInput& input, const OccurrenceWalk& walk, RepeatedGroups& repeated,
                         TextOutput& output, PassMeter& meter, PassResult& result) {
    if (repeated.empty()) return;
    std::optional<PositionOrder> byGroup;
    if (!walk.keepOrder) byGroup.emplace(walk.runsFolder, walk.memoryBytes, walk.ioBuffer);
    // Without a header this starts true, so the first line is looked up like the rest.
    bool headerTaken = !walk.header;
    const auto onLine = [&](std::string_view line) {
        if (!headerTaken) {
            headerTaken = true;
            return;
        }
        const std::optional<uint64_t> group = repeated.Find(line);
        if (!group) return;
        if (byGroup) {
            byGroup->Add(line, 1, *group);  // lines of one group stay in the order added
        } else {
            output.WriteLine(line);
            ++result.written;
        }
    };

    input.Rewind();
    const WorkTick tick = meter.Ticker();
    std::vector<char> buffer(size_t{1} << 20);
    size_t filled = 0;
    bool atEnd = false;
    while (!atEnd || filled > 0) {
        while (filled < buffer.size() && !atEnd) {
            size_t got = input.Read(buffer.data() + filled, buffer.size() - filled, tick);
            if (got == 0) atEnd = true;
            // A NUL ends the text: nothing after it is read.
            if (const void* nul = std::memchr(buffer.data() + filled, '\0', got)) {
                // Bytes from the NUL on are neither kept nor counted as progress.
                got = static_cast<const char*>(nul) - (buffer.data() + filled);
                atEnd = true;
            }
            filled += got;
            tick(got);
        }
        // At the end of the text the last line counts even without a line ending.
        const size_t end = atEnd ? filled : CompleteLinesEnd(buffer.data(), filled);
        if (end == 0) {
            CatchingOutOfMemory([&] { buffer.resize(buffer.size() * 2); });  // one long line
            continue;
        }
        SplitLines(std::string_view(buffer.data(), end), onLine);
        // With 10 bytes filled and 7 in complete lines, the last 3 move to the front and reading
        // goes on after them; the ranges may overlap, hence memmove.
        std::memmove(buffer.data(), buffer.data() + end, filled - end);
        filled -= end;
    }
    if (byGroup) {
        byGroup->Emit(
            [&](std::string_view line, uint64_t) {
                output.WriteLine(line);
                ++result.written;
            },
            [&meter] { meter.ThrowIfStopRequested(); });
    }
}

}  // namespace dedup
