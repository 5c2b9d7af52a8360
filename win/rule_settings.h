#pragma once
// The rules of the window's menu as they are kept between runs: one REG_DWORD (0 or 1) for
// each of shell::kRuleItems, named by its settingsKey, and the stop-list's path as a REG_SZ
// named shell::kExceptListSettingsKey, under a key of HKEY_CURRENT_USER (kRuleSettingsKey
// for the program; tests name a key of their own).

#include <string>

#include "dedup/dedup_pass.h"
#include "shell/rule_items.h"

// Where the program keeps them: HKEY_CURRENT_USER\Software\Nembrel.
inline constexpr wchar_t kRuleSettingsKey[] = L"Software\\Nembrel";

// The rules kept under key; a rule never set (no key, no value, a value not a REG_DWORD)
// is off. Reads only: a user who never changes a rule leaves no key behind.
dedup::LineRules ReadRuleSettings(const std::wstring& key);

// Keeps one rule under key, creating the key when it is missing. Returns false when the
// system refuses; the rule then holds for this run alone.
bool WriteRuleSetting(const std::wstring& key, const shell::RuleItem& item, bool on);

// The stop-list kept under key (UTF-8); "" when none is (no key, no value, a value not a
// REG_SZ).
std::string ReadExceptListSetting(const std::wstring& key);

// Keeps the stop-list's path (UTF-8) under key, creating the key when it is missing; "" removes
// the value. Returns false when the system refuses; the list then holds for this run alone.
bool WriteExceptListSetting(const std::wstring& key, const std::string& path);
