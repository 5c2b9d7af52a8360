#pragma once
// How a failure reads in the error box, the same for every window. Texts are UTF-8.

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// The message as the box shows it: a full stop is appended when the message is not empty
// and its last character sorts after the full stop ("Cannot open file C:\a.txt" gets one;
// "Failed." and "Failed (3)" do not). A last character beyond ASCII always sorts after it.
std::string ErrorBoxText(std::string_view message);

// The message of a failure before ErrorBoxText: the core's exceptions give their own text,
// anything else the empty text. Returns nothing for a silent abort (EAbort) and for no
// failure at all (a null failure), neither of which shows a box.
std::optional<std::string> FailureMessage(const std::exception_ptr& failure);

}  // namespace shell
