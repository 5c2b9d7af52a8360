/*
 * Picks the window's language from the user's Windows UI setting.
 */
#include "user_language.h"

shell::Language LanguageForLangId(LANGID language) {
    // Sublanguage bits are dropped, so 0x0419 and 0x0819 both match.
    return PRIMARYLANGID(language) == LANG_RUSSIAN ? shell::Language::Russian
                                                   : shell::Language::English;
}

shell::Language UserLanguage() {
    return LanguageForLangId(GetUserDefaultUILanguage());
}
