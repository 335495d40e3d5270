#pragma once
// The installer's module-level state and the services it runs on. Everything here lives as long
// as the program; tests reset it between cases with ResetSetupState().
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/IniFiles.h"
#include "platform/win/LauncherChannel.h"
#include "platform/win/ProcessRunner.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/SandboxRoot.h"
#include "setup/rules/SetupUi.h"

// Windows paths (backslashes, a drive letter), without a trailing backslash unless stated.
extern std::string WindowsFolder;      // filled by GetSystemFolders
extern std::string SystemFolder;       // filled by GetSystemFolders
extern std::string InstallerFolder;    // folder of the installer executable, with a trailing backslash
extern std::string SetupInfoFolder;    // InstallerFolder + "SetupInfo\" (trailing backslash)
extern std::string ProductIniPath;
extern std::string PackageIniPath;
extern std::string ProductTitle;
extern std::string ProductKey;
extern std::string ShortcutProgram;
extern std::string InstallFolder;
extern std::string ProgramFolderName;
extern std::string RecordIniPath;
extern std::string LanguageFolder;
extern std::string SelectedLanguage;   // "0": the built-in English texts
// "MultiLanguage.ini" in the Windows folder while a language is in use; null otherwise.
extern std::unique_ptr<TIniFile> LanguageFile;

// The posted launcher message: wParam 10 = failed, 20 = cancelled or newer version installed.
constexpr unsigned LauncherMessage = WM_USER + 30;
constexpr uint32_t LauncherFailed = 10, LauncherCancelled = 20;

struct SetupServices {
    SandboxRoot* Sandbox = nullptr;
    RegistryStore* Registry = nullptr;
    ProcessRunner* Processes = nullptr;
    LauncherChannel* Launcher = nullptr;
    SetupUi* Ui = nullptr;
};
// The services in force; the program sets real ones at start, tests set doubles.
SetupServices& Services();

// A rewrite of the installer's state or record (a whole-file write that waits for the disk, its
// folder's sync included) made on a worker thread while this thread pumps the window's messages
// about every 20 ms, so that the window is painted meanwhile. Only where the window takes no input
// (the install step, the copy page, the window's close): the pumping then paints it and lets no
// command in. The rewrites stay one at a time and in the order asked; without a user interface,
// and for one asked inside another, the work is done at once on the calling thread.
void RewriteWhileWindowPaints(const std::function<void()>& work);
template <class Work> auto RewriteWhileWindowPaints(Work work) -> decltype(work())
{
    decltype(work()) result{};
    RewriteWhileWindowPaints(std::function<void()>([&] { result = work(); }));
    return result;
}

void ResetSetupState();

// An INI file named by its Windows path. A path that cannot be mapped into the sandbox gives a
// reader on no file: reads give their defaults and writes fail.
TIniFile IniAt(const std::string& windowsPath);
// Why the file's last write failed, for a box: the system's reason, never an empty text.
std::string WriteErrorOf(const TIniFile& ini);
// Host path of a Windows path; empty when it cannot be mapped.
std::string HostPathOf(const std::string& windowsPath);

// Posts LauncherMessage to the launcher when there is one (window not 0). Failure (10) is told
// once a run: a second failure of the same run adds its box, not another message.
void PostToLauncher(uint32_t launcherWindow, uint32_t wParam);

// A write that failed (a folder, a copied file, KVFile.ini, Setup.ini, the registry, a shortcut,
// the language values): an error box with `text`, which names what failed and the system's
// reason, and the launcher told (10). The run then counts as failed: it ends without claiming
// success (no Finish page; exit status 1).
void ReportWriteFailure(uint32_t launcherWindow, const std::string& text);
// Marks the run failed without a box (the caller has shown its own).
void MarkRunFailed();
bool RunFailed();
// Forgets an earlier failure of this run: the wizard's user went back and tries again.
void ClearRunFailure();
