#pragma once
// Whether two paths lead to one file, whatever links (symbolic or hard) stand between.

#include <string>

namespace dedup {

// True when both paths name an existing file and it is the same one (same device and
// file number; on Windows the same volume and file index). False when either is missing.
bool IsSameFile(const std::string& first, const std::string& second);

}  // namespace dedup
