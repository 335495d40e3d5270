#pragma once
// Shortcuts. The installer names them "<name>.lnk" in the shell folders, as its uninstaller
// expects; their content is a desktop entry (the freedesktop.org format), which keeps the
// Windows target, working folder and show command the shortcut was made with, and the host paths
// of the target for a desktop that opens it.
#include <string>

constexpr int SW_SHOWNORMAL = 1, SW_SHOW = 5;

struct ShellLink {
    std::string Name;               // shown name
    std::string Path;               // Windows path of the target
    std::string WorkingDirectory;   // Windows path
    std::string Description;
    int ShowCommand = SW_SHOWNORMAL;
    std::string HostPath;           // the target on this machine (may be empty)
    std::string HostWorkingDirectory;

    // The desktop entry text.
    std::string Text() const;
    // Written whole (temporary file and rename); false with a reason when it fails.
    bool Save(const std::string& hostFile, std::string* error = nullptr) const;
};
