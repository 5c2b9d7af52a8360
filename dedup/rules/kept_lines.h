#pragma once
// The end of every pass: takes the groups of same lines in their output order and writes
// those the mode keeps, the header first. A pass that writes every occurrence of the
// repeated groups hands them to its RepeatedGroups instead, to be written from the input.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dedup/encoding/text_output.h"
#include "dedup/pass_options.h"
#include "dedup/rules/repeated_groups.h"

namespace dedup {

class KeptLines {
public:
    // withCount writes each line as its count in decimal, a tab, then the line. repeated
    // takes the groups kept instead of the output; null but for DedupMode::AllRepeated.
    KeptLines(TextOutput& output, DedupMode mode, bool withCount, PassResult& result,
              RepeatedGroups* repeated = nullptr);

    // The input's first line, written before every other, as it stood (an empty one too).
    void SetHeader(std::string_view header) { header_ = std::string(header); }

    // Takes the next group: its first occurrence as it stood and its number of lines. The
    // empty line is never written. Throws as TextOutput::WriteLine.
    void operator()(std::string_view first, uint64_t count) {
        if (header_) WriteHeader();
        ++result_.distinct;
        if (first.empty() || !Kept(count)) return;
        if (repeated_ != nullptr) {
            repeated_->Add(first);
            return;
        }
        if (withCount_) WriteCount(count);
        output_.WriteLine(first);
        ++result_.written;
    }

    // Writes the header when no group came. Call once, after the last group.
    void Finish() {
        if (header_) WriteHeader();
    }

private:
    bool Kept(uint64_t count) const {
        switch (mode_) {
            case DedupMode::KeepOne:
                return true;
            case DedupMode::DropWithOriginal:
                return count == 1;
            case DedupMode::OnlyRepeated:
            case DedupMode::AllRepeated:
                return count > 1;
        }
        return true;
    }
    void WriteHeader();
    void WriteCount(uint64_t count);

    TextOutput& output_;
    const DedupMode mode_;
    const bool withCount_;
    PassResult& result_;
    RepeatedGroups* const repeated_;
    std::optional<std::string> header_;
};

}  // namespace dedup
