/*
 * Moves the menu's rules and the stop-list's path between the program and HKEY_CURRENT_USER, where
 * a missing or mistyped value reads as off or empty. The caller names the key each time, so no
 * state is held here. Text is widened on the way in and narrowed back to UTF-8 on the way out, and
 * no failure throws.
 */
#include "rule_settings.h"

#include <windows.h>

#include <cwchar>

#include "dedup/files/wide_text_windows.h"
#include "shell/except_list.h"

dedup::LineRules ReadRuleSettings(const std::wstring& key) {
    dedup::LineRules rules;
    for (const shell::RuleItem& item : shell::kRuleItems) {
        DWORD value = 0;
        DWORD size = sizeof value;
        const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, key.c_str(),
                                            dedup::windows::Widen(item.settingsKey).c_str(),
                                            RRF_RT_REG_DWORD, nullptr, &value, &size);
        rules.*item.rule = status == ERROR_SUCCESS && value != 0;
    }
    return rules;
}

bool WriteRuleSetting(const std::wstring& key, const shell::RuleItem& item, bool on) {
    const DWORD value = on ? 1 : 0;
    return RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(),
                           dedup::windows::Widen(item.settingsKey).c_str(), REG_DWORD, &value,
                           sizeof value) == ERROR_SUCCESS;
}

std::string ReadExceptListSetting(const std::wstring& key) {
    const std::wstring name = dedup::windows::Widen(shell::kExceptListSettingsKey);
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS) {
        return {};
    }
    // The first call gave the size in bytes, terminator included: "C:\a" gives 10, so 10 / 2 + 1 =
    // 6 characters, one to spare.
    std::wstring path(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(path.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr,
                     path.data(), &size) != ERROR_SUCCESS) {
        return {};
    }
    // Cuts the terminator and the spare characters, which would otherwise stay in the path as
    // nulls.
    path.resize(wcslen(path.c_str()));
    return dedup::windows::Narrow(path);
}

bool WriteExceptListSetting(const std::wstring& key, const std::string& path) {
    const std::wstring name = dedup::windows::Widen(shell::kExceptListSettingsKey);
    if (path.empty()) {
        const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str());
        // A value that was not there is already forgotten, so this counts as success.
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    }
    const std::wstring value = dedup::windows::Widen(path);
    return RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), REG_SZ, value.c_str(),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) ==
           ERROR_SUCCESS;
}
