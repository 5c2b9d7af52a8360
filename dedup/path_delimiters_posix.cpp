#include "output_naming.h"

namespace dedup {

const std::string_view kPathDelimiters = "/";

}  // namespace dedup
