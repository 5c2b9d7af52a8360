#include "rule_settings.h"

#include <windows.h>

#include "dedup/files/wide_text_windows.h"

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
