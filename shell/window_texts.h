#pragma once
// What both windows show and where, written once: the captions (UTF-8; the Win32 window
// widens them), the About box, and the client area's controls in pixels. Each window only
// puts them on its own controls. The rule items of the "Файл" menu are in rule_items.h.

#include <string_view>

#include "nembrel_version.h"

namespace shell {

inline constexpr std::string_view kFormCaption =
    "Nembrel " NEMBREL_VERSION " \u2014 by the Nembrel team";
inline constexpr std::string_view kStartCaption = "Start";
inline constexpr std::string_view kCheckBoxCaption = "Удалить повтор с оригиналом";
inline constexpr std::string_view kFileMenuCaption = "&Файл";
inline constexpr std::string_view kOpenItemCaption = "&Открыть";
inline constexpr std::string_view kExitItemCaption = "&Выход";
inline constexpr std::string_view kHelpMenuCaption = "&Справка";
inline constexpr std::string_view kAboutItemCaption = "О программе";  // also the box's title
inline constexpr std::string_view kAboutText =
    "Nembrel " NEMBREL_VERSION "\nУдаление повторяющихся строк.\nBy the Nembrel team.";

// A control's place in the client area.
struct ControlPlace {
    int left, top, width, height;
};

inline constexpr int kClientWidth = 177;
inline constexpr int kClientHeight = 73;
inline constexpr ControlPlace kButtonPlace{0, 0, 177, 25};
inline constexpr ControlPlace kCheckBoxPlace{0, 32, 177, 17};
inline constexpr ControlPlace kProgressBarPlace{0, 56, 177, 17};

}  // namespace shell
