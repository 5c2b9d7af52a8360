#include "except_list.h"

#include <vector>

#include "file_name.h"

namespace shell {

namespace {

constexpr Text kExceptItemChosen{"Исключить строки из списка: ", "Except the lines of a list: "};

bool StartsCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

// The name as the caption shows it: at most kExceptNameShown characters (UTF-8 sequences, cut
// only between them), the middle given up for an ellipsis when it is longer.
std::string Shortened(std::string_view name) {
    std::vector<size_t> starts;  // where each character begins
    for (size_t i = 0; i < name.size(); ++i)
        if (StartsCharacter(name[i])) starts.push_back(i);
    if (starts.size() <= kExceptNameShown) return std::string(name);
    const size_t kept = kExceptNameShown - 1;  // the ellipsis takes one
    const size_t head = (kept + 1) / 2;
    const size_t tail = kept - head;
    return std::string(name.substr(0, starts[head])) + "\u2026" +
           std::string(name.substr(starts[starts.size() - tail]));
}

}  // namespace

std::string ExceptItemCaption(std::string_view listPath, Language language) {
    if (listPath.empty()) return std::string(kExceptItemCaption.In(language));
    std::string caption(kExceptItemChosen.In(language));
    for (char c : Shortened(FileNameOf(listPath))) {
        if (c == '&') caption += '&';
        caption += c;
    }
    return caption;
}

dedup::PassOptions PassOptionsFor(const dedup::LineRules& rules, const std::string& exceptList) {
    dedup::PassOptions options;
    options.rules = rules;
    if (!exceptList.empty()) options.exceptLists.push_back(exceptList);
    return options;
}

}  // namespace shell
