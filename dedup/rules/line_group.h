#pragma once
// A group of same lines as the pass hands it on: its comparison text, its first occurrence
// as it stood, how many lines it holds and where the first one stands.

#include <cstdint>
#include <string_view>

namespace dedup {

struct LineGroup {
    std::string_view text;   // the comparison text, which orders the group
    std::string_view first;  // the first occurrence as it stood (text itself unless spacing folds)
    uint64_t count = 0;      // lines in the group, at least 1
    uint64_t position = 0;   // where the first occurrence starts in the input, as read
    bool ascii = false;      // no byte of text is 0x80 or above
};

// What the one who hands groups on in line order knows of a group beside the one before
// it: whether the collation can tell their comparison texts apart.
enum class Neighbour : uint8_t { Unknown, SameClass, OtherClass };

}  // namespace dedup
