#pragma once
// The language of the Windows window: the user's UI language, Russian or else English.

#include <windows.h>

#include "shell/window_texts.h"

// The window's language for a UI language id: Russian for any Russian, English otherwise.
shell::Language LanguageForLangId(LANGID language);

// The window's language for the user's UI language (GetUserDefaultUILanguage).
shell::Language UserLanguage();
