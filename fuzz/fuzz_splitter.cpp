// The splitter against the byte-by-byte model, on any bytes.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dedup/line_splitter.h"
#include "reference_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view buffer(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    dedup::SplitLines(buffer, [&](std::string_view line) { lines.emplace_back(line); });
    if (lines != dedup::reference::SplitLines(buffer)) std::abort();
    return 0;
}
