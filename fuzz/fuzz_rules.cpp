// The whole pass under its rules on a file of any bytes (after the first two, which pick
// the locale, the budget, the rules and the mode), against the plain model of the rules.

#include <cstdint>
#include <string>

#include "pass_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    CheckRulesOn(data[0], data[1], std::string(reinterpret_cast<const char*>(data) + 2, size - 2));
    return 0;
}
