/*
 * Maps a collation name to a Windows code page number by its language part, using a fixed table.
 * Script and region parts are consulted first, for the languages whose page depends on them, so
 * those tests must stay ahead of the table search.
 */
#include "dedup/collation/legacy_code_page.h"

#include <algorithm>
#include <string>

namespace dedup {

namespace {

struct LanguagePage {
    std::string_view language;
    int codePage;
};

// clang-format off
constexpr LanguagePage kPages[] = {
    // Cyrillic
    {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"sr", 1251}, {"mk", 1251},
    {"kk", 1251}, {"ky", 1251}, {"tt", 1251}, {"mn", 1251}, {"ba", 1251}, {"sah", 1251},
    {"tg", 1251},
    // Central European
    {"pl", 1250}, {"cs", 1250}, {"sk", 1250}, {"hu", 1250}, {"sl", 1250}, {"hr", 1250},
    {"ro", 1250}, {"sq", 1250}, {"bs", 1250}, {"tk", 1250},
    // Western European
    {"en", 1252}, {"de", 1252}, {"fr", 1252}, {"es", 1252}, {"it", 1252}, {"pt", 1252},
    {"nl", 1252}, {"da", 1252}, {"sv", 1252}, {"nb", 1252}, {"nn", 1252}, {"no", 1252},
    {"fi", 1252}, {"ca", 1252}, {"is", 1252}, {"af", 1252}, {"eu", 1252}, {"gl", 1252},
    {"fo", 1252}, {"ga", 1252}, {"gd", 1252}, {"id", 1252}, {"ms", 1252}, {"sw", 1252},
    {"lb", 1252}, {"fy", 1252}, {"br", 1252}, {"oc", 1252}, {"rm", 1252}, {"wa", 1252},
    {"cy", 1252}, {"se", 1252}, {"fil", 1252}, {"tl", 1252}, {"zu", 1252}, {"xh", 1252},
    {"mi", 1252}, {"ha", 1252}, {"yo", 1252}, {"ig", 1252}, {"rw", 1252}, {"wo", 1252},
    // One language each
    {"el", 1253}, {"tr", 1254}, {"az", 1254}, {"he", 1255}, {"yi", 1255}, {"ar", 1256},
    {"fa", 1256}, {"ur", 1256}, {"et", 1257}, {"lv", 1257}, {"lt", 1257}, {"vi", 1258},
    {"th", 874}, {"ja", 932}, {"zh", 936}, {"ko", 949},
};
// clang-format on

}  // namespace

int LegacyCodePage(std::string_view collationName) {
    // Without a separator find_first_of gives npos, on which the second substr would throw; capped
    // at the size, "ru" gives the language "ru" and an empty rest.
    const size_t end = std::min(collationName.find_first_of("_-"), collationName.size());
    const std::string_view language = collationName.substr(0, end);
    // The parts after the language: a script ("Latn") or a region ("TW").
    std::string rest(collationName.substr(end));
    for (char& c : rest) c = c == '-' ? '_' : c;
    // Closes the last part, so that each stands between underscores: "sr-Latn-RS" leaves
    // "_Latn_RS_", and has("RS") finds "_RS_" but has("R") finds nothing. Case counts.
    rest += '_';
    const auto has = [&rest](std::string_view part) {
        std::string needle(1, '_');
        needle.append(part) += '_';
        return rest.find(needle) != std::string::npos;
    };
    // Serbian in Latin letters is written in the Central European page, Chinese in
    // traditional characters in Big5's.
    if (language == "sr" && has("Latn")) return 1250;
    if (language == "zh" && (has("Hant") || has("TW") || has("HK") || has("MO"))) return 950;
    // Other Azerbaijani names go on to the table's 1254.
    if (language == "az" && has("Cyrl")) return 1251;
    // Uzbek is decided here in full and has no table entry.
    if (language == "uz") return has("Cyrl") ? 1251 : 1254;
    for (const LanguagePage& page : kPages) {
        if (page.language == language) return page.codePage;
    }
    // The POSIX constructor opens no legacy converter on 0, so bad UTF-8 stays U+FFFD.
    return 0;
}

}  // namespace dedup
