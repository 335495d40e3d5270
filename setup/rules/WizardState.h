#pragma once
// The installer main window's own state (everything but its widgets), and the rules that work on
// it without a window: reading the command line and the package description, the pre-install
// check and the removal of an older version, and the work of the install step before the copy
// page starts. The main window `TSetupMainForm` derives from SetupWizardState.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct SetupWizardState {
    uint32_t LauncherWindow = 0;   // 0: started alone
    int Step = 0;
    int SkipFinish = 0;
    uint32_t BackgroundColor = 14797434, FontColor = 12582912, TitlePanelColor = 6666292, TitleFontColor = 16777215;
    int ChangeSecurity = 0;
    int PackageCheckVersion = 0;
    int InstalledCheckVersion = 0;
    bool AskOnClose = true;
    std::string PackageName, Company, ShortCompany, Version;
    std::string InstalledPath;   // "base;sub" (or a KV.ini-derived value) of what is to be replaced
    std::string FolderName;
    std::string ParentPath;      // child mode: base folder of the unattended install
    std::string SetupTitle;
    std::string CheckFlag;
    std::string WizardIniPath, SetupParentFolder;
    // Start-menu folder name of a removed earlier Calivo installation (for the shortcuts).
    std::string OldProgramFolder;
};

// ---- Command line ----
struct SetupCommandLine {
    bool Child = false;            // launcher arguments present
    uint32_t LauncherWindow = 0;
    std::string ParentIndex;       // argument 2 with "Pass" made empty
    int SkipFinish = 0;
    std::string Error;             // the conversion error of a bad number
};
// `args`: the positional arguments without the program name.
SetupCommandLine ParseSetupCommandLine(const std::vector<std::string>& args);

// The class library's integer conversion: decimal (optionally signed) or "$"/"0x" hexadecimal,
// surrounding blanks allowed; nothing for anything else.
std::optional<long long> ParseInteger(const std::string& text);

// ---- Package description (constructor steps 5 to 10) ----
// Reads Product.ini, the launcher's wizard INI, the package setup INI and KVFile.ini into the
// state and the module-level globals. Throws Exception with the conversion error when the
// parent-path index is not a number.
void ReadPackageDescription(SetupWizardState& s, const std::string& parentIndex);

// The base folder of an unattended install from a [ClientPath] value ("base;sub"); empty when
// there is none. A folder outside the sandbox or with ".." parts gives empty as well.
std::string ParentPathFromClientPath(const std::string& value);

// The state files that the installer reads and then rewrites in place (KVFile.ini in the
// Windows folder, the sandbox's registry file): one that is there but is no regular file (a
// folder, a link) is refused before anything is read or written: the box names it, the launcher
// is told (10) and the result is true, and the installer ends without its pages. False when both
// may be used.
bool RefuseUnusableStateFiles(uint32_t launcherWindow);

// ---- Pages ----
// Default destination shown on the destination page.
std::string DefaultDestination(const std::string& installedPath, const std::string& windowsFolder, bool systemLanguageListed);
// True when the system language is listed in [ChangeDefaultPath] of the package setup INI.
bool SystemLanguageListed();

// ---- Install step ----
// "base;sub" record of an installation: `installFolder` with a trailing backslash.
std::string ClientPathRecord(const std::string& installFolder, const std::string& folderName, const std::string& productTitle);
// A colour as "red;green;blue" in decimal, red in the low byte.
std::string ColourTriplet(uint32_t colour);
// Child mode, Pastline package replacing a Lograin installation: the destination from it.
std::string PastlineInstallFolder(const std::string& installedPath);

// Fixes the destination, checks the whole package against it, creates the product folders and
// records the installation in KVFile.ini and the installed "Setup.ini" (step 5 before the copy
// page). InstallFolder holds the destination page's folder, `programFolder` is the program-folder
// page's name (ignored in child mode). False when the package was refused or a folder could not
// be created (reported, the launcher told); a refused package has created and recorded nothing.
bool PrepareInstallation(SetupWizardState& s, const std::string& programFolder);

// ---- Pre-install check and removal ----
// 0 when the installation goes on, else the abort code (10 failed, 20 cancelled/newer).
int CheckInstalledVersion(SetupWizardState& s);
bool RemoveOldVersion(SetupWizardState& s);

// The longest wait for an older uninstaller (and for the process it names) before the
// installer goes on and judges by the state file.
constexpr int UninstallerWaitLimitMs = 10 * 60 * 1000;

// Takes the running-installer entry out of KVFile.ini as the installer ends; a failure is
// reported (box, launcher told 10). With `windowPainted`, the rewrite is made while the window is
// painted (RewriteWhileWindowPaints), which the caller's window must allow: it takes no input.
void EndSetupProcessId(uint32_t launcherWindow, bool windowPainted = false);

// Abort: tells the launcher, deletes the running-installer entry and ends the process at once
// with exit code 0 (1 when a write of the run failed). Tests replace the ending with
// SetSetupExitHandler; the handler's return leaves AbortSetup returning.
void AbortSetup(const SetupWizardState& s, int code);
void SetSetupExitHandler(std::function<void(int code)> handler);

// The process id of this installer (a test can fix it).
int CurrentProcessId();
