#include "dedup/pass_options.h"

namespace dedup {

const char* SystemLineEnd() {
    return "\r\n";
}

}  // namespace dedup
