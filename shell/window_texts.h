#pragma once
// What both windows show and where, written once: every caption, menu item, title and result
// word of the windows in Russian and in English side by side (UTF-8; the Win32 window widens
// them), and the client area's controls in pixels. A window takes its language once, from the
// user's UI language (LanguageForTag), and each text in it. The core's error texts are not
// here: they stay English in every language, as scripts and tests match them.

#include <string_view>

#include "nembrel_version.h"

namespace shell {

// Russian for a Russian-speaking user; English for every other language.
enum class Language { English, Russian };

// The language for a UI language tag as the system gives it ("ru", "ru-RU", "ru_RU.UTF-8",
// "en-US", "C"): Russian for Russian, English otherwise.
Language LanguageForTag(std::string_view tag);

// One text of the windows in both languages.
struct Text {
    std::string_view russian;
    std::string_view english;

    constexpr std::string_view In(Language language) const {
        return language == Language::Russian ? russian : english;
    }
};

inline constexpr std::string_view kFormCaption =
    "Nembrel " NEMBREL_VERSION " \u2014 by the Nembrel team";
inline constexpr Text kStartCaption{"Start", "Start"};
inline constexpr Text kCheckBoxCaption{"Удалить повтор с оригиналом",
                                       "Drop repeated lines with their original"};
inline constexpr Text kFileMenuCaption{"&Файл", "&File"};
inline constexpr Text kOpenItemCaption{"&Открыть", "&Open…"};
inline constexpr Text kOpenFolderItemCaption{"Открыть &папку результата",
                                             "Open the output's &folder"};
inline constexpr Text kExitItemCaption{"&Выход", "E&xit"};
inline constexpr Text kHelpMenuCaption{"&Справка", "&Help"};
inline constexpr Text kAboutItemCaption{"О программе", "About"};  // also the box's title
inline constexpr Text kAboutText{
    "Nembrel " NEMBREL_VERSION "\nУдаление повторяющихся строк.\nBy the Nembrel team.",
    "Nembrel " NEMBREL_VERSION "\nRemoves repeated lines.\nBy the Nembrel team."};
// The title of the file dialog.
inline constexpr Text kOpenDialogTitle{"Открыть", "Open"};

// A control's place in the client area.
struct ControlPlace {
    int left, top, width, height;
};

inline constexpr int kClientWidth = 177;
inline constexpr int kClientHeight = 73;
inline constexpr ControlPlace kButtonPlace{0, 0, 177, 25};
inline constexpr ControlPlace kCheckBoxPlace{0, 32, 177, 17};
// The bar while a pass runs; the result line in its place once one has ended.
inline constexpr ControlPlace kProgressBarPlace{0, 56, 177, 17};

}  // namespace shell
