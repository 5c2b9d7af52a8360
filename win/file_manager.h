#pragma once
// Shows a file in Explorer.

#include <string>

// Opens the folder of path (UTF-8) in Explorer with the file selected
// (SHOpenFolderAndSelectItems). Does nothing when the path names nothing.
void ShowInExplorer(const std::string& path);
