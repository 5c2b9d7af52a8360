#include <windows.h>

#include "dedup/files/wide_text_windows.h"
#include "input_facts.h"

namespace shell {

InputFacts LookAtInput(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(dedup::windows::Widen(path).c_str(), GetFileExInfoStandard, &data))
        return {};
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {InputKind::Folder, 0};
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return {InputKind::Other, 0};
    return {InputKind::File, (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow};
}

}  // namespace shell
