#include "reference_model.h"

#include <algorithm>
#include <map>
#include <memory>

#include "dedup/collation/line_collator.h"

namespace dedup::reference {

std::vector<std::string> SplitLines(std::string_view buffer) {
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < buffer.size() && buffer[i] != '\0') {
        std::string line;
        while (i < buffer.size() && buffer[i] != '\r' && buffer[i] != '\n' && buffer[i] != '\0') {
            line += buffer[i++];
        }
        lines.push_back(line);
        if (i < buffer.size() && buffer[i] == '\r') ++i;
        if (i < buffer.size() && buffer[i] == '\n') ++i;
    }
    return lines;
}

std::string ExpectedOutput(std::string_view buffer, const char* locale, bool dropWithOriginal) {
    std::vector<std::string> lines = SplitLines(buffer);
    static std::map<std::string, std::unique_ptr<LineCollator>> collators;
    auto& slot = collators[locale];
    if (!slot) slot = std::make_unique<LineCollator>(locale);
    LineCollator& collator = *slot;
    std::sort(lines.begin(), lines.end(), [&](const std::string& a, const std::string& b) {
        return collator.CompareLines(a, b) < 0;
    });
    std::string output;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        const bool repeatsBefore = i > 0 && lines[i - 1] == lines[i];
        const bool repeatsAfter = i + 1 < lines.size() && lines[i + 1] == lines[i];
        if (repeatsBefore || (dropWithOriginal && repeatsAfter)) continue;
        output += lines[i] + "\r\n";
    }
    return output;
}

}  // namespace dedup::reference
