#pragma once
// The "Файл" menu's stop-list item, the same for every window. It stands last, after the
// rule items. Chosen while clear, it asks for a list in the file dialog; while a list is
// chosen the item is ticked, its caption names the list, and every pass leaves out the
// lines the list holds (dedup::PassOptions::exceptLists); chosen while ticked, it forgets
// the list. The list's path is kept under kExceptListSettingsKey in the platform's
// settings store, as the rule items are, and is not checked when read: a list gone since
// fails the next pass as an unreadable input would, and the item stays ticked until the
// user clears it. Texts and paths are UTF-8.

#include <string>
#include <string_view>

#include "dedup/pass_options.h"
#include "window_texts.h"

namespace shell {

// The item's caption while no list is chosen; the dialog's title.
inline constexpr Text kExceptItemCaption{"Исключить строки из списка…",
                                         "Except the lines of a list…"};
inline constexpr Text kExceptDialogTitle{"Исключить строки из списка",
                                         "Except the lines of a list"};
inline constexpr std::string_view kExceptListSettingsKey = "exceptList";

// The most characters of the list's name the caption shows; a longer name is cut in the
// middle, where an ellipsis stands, so that the menu keeps its width.
inline constexpr size_t kExceptNameShown = 40;

// The item's caption for the list chosen ("" for none): kExceptItemCaption, or
// "Except the lines of a list: stop.txt" with the list's file name, any '&' in it doubled so
// that the menu shows it rather than underlining the next character.
std::string ExceptItemCaption(std::string_view listPath, Language language);

// The options a pass runs with as the menu sets them: the rules, and the list when one is
// chosen.
dedup::PassOptions PassOptionsFor(const dedup::LineRules& rules, const std::string& exceptList);

}  // namespace shell
