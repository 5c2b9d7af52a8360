#pragma once
// Shows a file in the system's file manager.

#include <QString>

// Opens the folder of path (a local file) with the file selected, through the freedesktop
// file manager interface (org.freedesktop.FileManager1.ShowItems on the session bus); where
// no file manager answers there, opens the folder as the desktop opens a folder.
void ShowInFileManager(const QString& path);
