#include "dedup/files/output_clashes.h"

#include <map>

#include "dedup/files/same_file.h"
#include "dedup/messages.h"

namespace dedup {

std::vector<std::string> OutputClashes(const std::vector<std::string>& inputs,
                                       const std::vector<std::string>& outputs) {
    // Each place looked up once: a folder of thousands of lists stays a few thousand looks.
    std::multimap<FilePlace, size_t> inputAt;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i].empty()) continue;
        FilePlace place = PlaceOf(inputs[i]);
        if (place.known) inputAt.emplace(std::move(place), i);
    }
    std::map<FilePlace, size_t> outputAt;  // of the outputs to be written, the first
    std::vector<std::string> clashes(outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].empty()) continue;
        FilePlace place = PlaceOf(outputs[i]);
        if (!place.known) continue;
        const auto [first, last] = inputAt.equal_range(place);
        for (auto input = first; input != last && clashes[i].empty(); ++input) {
            if (input->second != i)
                clashes[i] = messages::OutputIsAlsoInput(outputs[i], inputs[input->second]);
        }
        if (!clashes[i].empty()) continue;
        if (const auto earlier = outputAt.find(place); earlier != outputAt.end()) {
            clashes[i] = messages::OutputIsAlsoOutputOf(outputs[i], inputs[earlier->second]);
            continue;
        }
        outputAt.emplace(std::move(place), i);
    }
    return clashes;
}

}  // namespace dedup
