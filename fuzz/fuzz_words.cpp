// The whole pass on lists made of words rather than bytes: after the first byte (the
// locale and the budget), each byte picks a fragment of text. Random bytes seldom spell
// two long lines that agree on their first letters and part where one holds a letter that
// sorts as two (ß, æ, œ, …); fragments make such lines common, so that the sorter's cut
// ranks meet them at every offset.

#include <cstdint>
#include <iterator>
#include <string>

#include "pass_check.h"

namespace {

const char* const kFragments[] = {
    "\n",    "\r\n",  "\n",      "a",    "b",    "e",   "f",   "o", "r",     "s",         "t",
    "h",     "z",     "-",       " ",    ".",    "A",   "E",   "S", "abfra", "kobenhavn", "BØRNE",
    "forkj", "anti-", "strasse", "ß",    "ss",   "se",  "æ",   "Æ", "ae",    "œ",         "Œ",
    "oe",    "þ",     "th",      "ĳ",    "ij",   "…",   "...", "½", "1/2",   "ǆ",         "dž",
    "ä",     "ø",     "é",       "É",    "å",    "aa",  "ı",   "İ", "ё",     "е",         "Е",
    "ж",     "мос",   "\xe6",    "\xdf", "\x85", "\xff"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string content;
    for (size_t i = 1; i < size; ++i) content += kFragments[data[i] % std::size(kFragments)];
    CheckPassOn(data[0], content);
    return 0;
}
