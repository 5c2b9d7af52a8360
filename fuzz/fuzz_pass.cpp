// The whole pass on a file of any bytes (after the first, which picks the locale and the
// budget), in both modes, against the plain model.

#include <cstdint>
#include <string>

#include "pass_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    CheckPassOn(data[0], std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    return 0;
}
