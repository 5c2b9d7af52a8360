#pragma once
// The second walk of a pass that writes every occurrence of the repeated groups: the input
// read again from its start, and each line of a group the first walk kept written as it
// stands, where it stands (keepOrder), or group by group in the order the groups were kept,
// each group's lines in the order they stand (through PositionOrder, in memory up to
// memoryBytes and beyond that in runs in runsFolder).

#include <cstdint>
#include <string>

#include "dedup/encoding/text_input.h"
#include "dedup/encoding/text_output.h"
#include "dedup/pass_meter.h"
#include "dedup/pass_options.h"
#include "dedup/rules/repeated_groups.h"

namespace dedup {

struct OccurrenceWalk {
    bool header = false;  // the text's first line takes no part
    bool keepOrder = false;
    std::string runsFolder;
    uint64_t memoryBytes = 0;
    size_t ioBuffer = 4096;
};

// Counts the lines written into result.written. Throws as TextInput::Read,
// TextOutput::WriteLine and PositionOrder do, and EAbort when the meter sees a stop.
void WriteAllOccurrences(TextInput& input, const OccurrenceWalk& walk, RepeatedGroups& repeated,
                         TextOutput& output, PassMeter& meter, PassResult& result);

}  // namespace dedup
