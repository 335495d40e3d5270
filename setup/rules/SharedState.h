#pragma once
// "KVFile.ini" in the Windows folder: the state that every installation of the maker's packages
// shares (installed locations and versions, the installer language, the running installer, the
// uninstaller's published process id), and "KV.ini" and "Set_<title>.ini" of an earlier installer.
// Each access opens the file, reads or writes one entry and closes it again.
//
// Values in these files are written by other programs too, so every path taken from them is
// checked before use: ClientPathFolder and the KV.ini readers give a folder only when it is an
// absolute drive path inside the sandbox without "..".
#include <optional>
#include <string>

#include "platform/vcl/IniFiles.h"

TIniFile KvFile();     // WindowsFolder\KVFile.ini
TIniFile OldKvFile();  // WindowsFolder\KV.ini

namespace SharedState {

std::string SetLanguage();   // [General] SetLanguage, default "0"

// [SetupInfo] SetupProcessID, present while the installer runs. The deletion takes away what
// the write added: when nothing else has been written to the file since, the file is put back
// as it was (or removed, when the write created it); otherwise the key goes, and with it the
// [SetupInfo] section when the write created that and it holds no other entry. The write first
// takes out the entry of an installer that is no longer running and the space kept aside by
// installers that are gone, and keeps space aside on the disk for the deletion, which so
// succeeds also once the installation has filled the disk.
// Both give the system's reason when the file could not be written, empty when it was.
std::string WriteSetupProcessId(int pid);
std::string DeleteSetupProcessId();

std::string ClientPath(const std::string& productKey);   // [ClientPath] <key>, default ""; "" for an empty key
bool WriteClientPath(const std::string& productKey, const std::string& record);
// The system's reason when the file could not be written; empty when it was (or nothing to do).
std::string DeleteClientPath(const std::string& productKey);

int CheckVersion(const std::string& section);   // [<section>] CheckVersion, default 0
bool WriteCheckVersion(const std::string& section, int version);

int ChildrenId();   // [UnInstallChilden] ChildrenID, default 0
std::string DeleteChildrenId();   // as DeleteClientPath

// The product folder of a [ClientPath] record "base;sub" (base + "\" + sub; the value itself
// when it holds no ";"). Nothing, with a reason, when the result is not an absolute drive path in
// the sandbox or holds a ".." part.
std::optional<std::string> ClientPathFolder(const std::string& record, std::string* error = nullptr);

// An absolute drive path without "." or ".." parts that maps into the sandbox.
bool IsTrustedFolder(const std::string& windowsPath, std::string* error = nullptr);

// KV.ini of the earlier Calivo installer.
std::string OldInstallFolder();      // [Info_Install] Controller
std::string OldUninstallCommand();   // [Info_Uninstall] Controller
std::string DeleteOldUninstallCommand();   // as DeleteClientPath

// "Set_<title>.ini" in the Windows folder; all empty when the title is not a plain name.
struct OldShortcutFolders {
    std::string Desktop, Programs, ProgramFolder;
};
OldShortcutFolders ReadOldShortcutFolders(const std::string& title);

} // namespace SharedState
