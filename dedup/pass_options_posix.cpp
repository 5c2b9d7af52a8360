#include "dedup/pass_options.h"

namespace dedup {

const char* SystemLineEnd() {
    return "\n";
}

}  // namespace dedup
