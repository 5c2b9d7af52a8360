#pragma once
// The names of the pass's own files in a folder (the output while it is written, when the
// file system cannot keep it unnamed; sorted runs): hidden, and plainly the pass's.

#include <string>

namespace dedup {

// folder (ending in its delimiter, "" for the current one) + ".nembrel-", eight random
// letters or digits, and suffix. Another call, in this or another process, almost surely
// gives another name; callers create the file exclusively and try again on a clash.
std::string OwnFileName(const std::string& folder, const char* suffix);

}  // namespace dedup
