#pragma once
// A path's last part, as the windows name a file in their texts.

#include <string_view>

namespace shell {

// The name after the path's last separator ('/' everywhere, '\' too on Windows).
std::string_view FileNameOf(std::string_view path);

}  // namespace shell
