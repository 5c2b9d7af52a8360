#include "error_text.h"

#include "dedup/exceptions.h"

namespace shell {

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // In UTF-8 the last byte of a character beyond ASCII is 0x80 or above, so comparing
    // the last byte compares the last character.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

std::optional<std::string> FailureMessage(const std::exception_ptr& failure) {
    if (!failure) return std::nullopt;  // rethrowing a null failure is undefined
    try {
        std::rethrow_exception(failure);
    } catch (const dedup::EAbort&) {
        return std::nullopt;
    } catch (const dedup::Exception& e) {
        return std::string(e.what());
    } catch (...) {
        return std::string();
    }
}

}  // namespace shell
