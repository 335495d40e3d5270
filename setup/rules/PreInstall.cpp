// The pre-install check and the removal of an older installation through its own uninstaller.
//
// Every location here comes from KVFile.ini, KV.ini or an old "Setup.ini": files that other
// programs write. So a program is run only when it is the installation's own "UnInstall.exe"
// lying directly in the recorded install folder (a trusted drive path in the sandbox, the file a
// plain file and no link), with its arguments as a list; the older installation's shortcut
// folders are removed only inside the shell's desktop and program-menu folders; and every wait
// for another process is bounded.
#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file/Beneath.h"
#include "platform/win/SandboxRoot.h"
#include "setup/rules/InstalledRecord.h"
#include "setup/rules/Languages.h"
#include "setup/rules/MessageTexts.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"
#include "setup/rules/SharedState.h"
#include "setup/rules/WizardState.h"

namespace {

constexpr const char* UninstallerName = "UnInstall.exe";

SetupUi& Ui()
{
    static RecordingSetupUi none;
    return Services().Ui ? *Services().Ui : none;
}


// The last blank-separated word of a version text ("Lograin 1.20" gives "1.20").
std::string LastWord(const std::string& text)
{
    size_t blank = text.rfind(' ');
    return blank == std::string::npos ? text : text.substr(blank + 1);
}

// Strictly inside one of the shell folders (never the shell folder itself).
bool InsideShellFolder(const std::string& folder, std::initializer_list<int> shellFolders)
{
    if (!Services().Sandbox) return false;
    std::string norm = SandboxRoot::Normalize(folder);
    if (norm.empty() || !SharedState::IsTrustedFolder(norm)) return false;
    for (int id : shellFolders) {
        std::string base = Services().Sandbox->ShellFolder(id);
        if (norm.size() > base.size() + 1 && SameTextNoCase(norm.substr(0, base.size()), base) && norm[base.size()] == '\\')
            return true;
    }
    return false;
}

// Why the uninstaller at this path may not be run; empty when it may.
std::string CheckUninstaller(const std::string& program, const std::string& installFolder)
{
    std::string error;
    if (!SharedState::IsTrustedFolder(installFolder, &error)) return error;
    std::string normFolder = SandboxRoot::Normalize(installFolder);
    std::string normProgram = SandboxRoot::Normalize(program);
    size_t cut = normProgram.rfind('\\');
    if (normProgram.empty() || cut == std::string::npos || !SameTextNoCase(normProgram.substr(0, cut), normFolder) ||
        !SameTextNoCase(normProgram.substr(cut + 1), UninstallerName))
        return "\"" + program + "\" is not the uninstaller of the installation in \"" + installFolder + "\"";
    std::string host = HostPathOf(normProgram);
    struct stat st {};
    if (!host.empty() && ::lstat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return "\"" + program + "\" is not a plain file";
    return std::string();
}

void RefuseUninstaller(const std::string& reason)
{
    Ui().MessageBox("The uninstaller of the older version is not run: " + reason + ".", "Error", Box::Ok | Box::IconStop, true);
}

// Waits for a process within the bound, handling window messages between waits of a second.
void WaitBounded(int pid)
{
    ProcessRunner* runner = Services().Processes;
    if (!runner || pid <= 1 || pid == CurrentProcessId()) return;
    for (int waited = 0; waited < UninstallerWaitLimitMs; waited += 1000) {
        if (runner->Wait(pid, 1000)) return;
        Ui().ProcessMessages();
    }
}

} // namespace

bool RemoveOldVersion(SetupWizardState& s)
{
    // The state files' changes on the way: one that cannot be written ends the removal, reported.
    auto written = [&s](const std::string& error, const std::string& file) {
        if (error.empty()) return true;
        ReportWriteFailure(s.LauncherWindow, "The removal of the older version cannot be recorded in " + file + ": " + error + ".");
        return false;
    };
    const std::string kvFile = WindowsFolder + "\\KVFile.ini";
    std::string key = ProductKey;
    std::string p = SharedState::ClientPath(key);
    if (p.empty() && key == "Lograin Works") {
        p = SharedState::ClientPath("Lograin");
        key = "Lograin";
    }

    bool earlierCalivo = false;
    std::string title;
    SharedState::OldShortcutFolders oldFolders;
    std::string program, installFolder;
    if (p.empty() && ProductKey == "Calivo") {
        earlierCalivo = true;
        p = SharedState::OldUninstallCommand();
        installFolder = SharedState::OldInstallFolder();
        if (!written(SharedState::DeleteOldUninstallCommand(), WindowsFolder + "\\KV.ini")) return false;
        if (SharedState::IsTrustedFolder(installFolder)) {
            title = IniAt(installFolder + "\\Product.ini").ReadString("Product", "Title", "");
            oldFolders = SharedState::ReadOldShortcutFolders(title);
            s.OldProgramFolder = oldFolders.ProgramFolder;
        }
        // The recorded command may be quoted; it must name the installation's own uninstaller.
        program = p;
        if (program.size() >= 2 && program.front() == '"' && program.back() == '"') program = program.substr(1, program.size() - 2);
    } else if (p.find(';') != std::string::npos) {
        std::string reason;
        std::optional<std::string> folder = SharedState::ClientPathFolder(p, &reason);
        if (!folder) {
            RefuseUninstaller(reason);
            return false;
        }
        installFolder = *folder;
        program = installFolder + "\\" + UninstallerName;
        if (!written(SharedState::DeleteChildrenId(), kvFile) ||
            !written(TakeUninstallerOutOfRecord(installFolder + "\\Setup.ini"), installFolder + "\\Setup.ini"))
            return false;
    } else {
        // A record without ";" is taken whole as the program: a folder is no file, so nothing
        // runs; a file there is no installation's own uninstaller and is refused below.
        installFolder = p;
        program = p;
    }

    if (program.empty() || !WinFileExists(program)) return written(SharedState::DeleteClientPath(key), kvFile);
    if (std::string reason = CheckUninstaller(program, installFolder); !reason.empty()) {
        RefuseUninstaller(reason);
        return false;
    }

    LanguageFile.reset();
    ProcessCommand command;
    command.Program = SandboxRoot::Normalize(program);
    command.HostProgram = HostPathOf(command.Program);
    if (earlierCalivo) command.Arguments = {"Install"};
    StartResult started = Services().Processes ? Services().Processes->Start(command) : StartResult{};
    if (!started.Started) {
        if (!written(SharedState::DeleteClientPath(key), kvFile) || !written(SharedState::DeleteChildrenId(), kvFile)) return false;
    } else if (earlierCalivo) {
        WaitBounded(started.Pid);
    } else {
        int child = 0;
        for (int i = 0; i < 100 && child == 0; ++i) {
            child = SharedState::ChildrenId();
            if (child == 0) Ui().Delay(200);
        }
        if (child != 0) WaitBounded(child);
        if (!written(SharedState::DeleteChildrenId(), kvFile)) return false;
    }

    if (!title.empty()) {
        if (InsideShellFolder(oldFolders.Desktop, {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY}))
            DeleteFolderTree(oldFolders.Desktop);
        if (InsideShellFolder(oldFolders.Programs, {CSIDL_COMMON_PROGRAMS}))
            DeleteFolderTree(oldFolders.Programs);
    }

    bool removed = key.empty() || !KvFile().ValueExists("ClientPath", key);
    if (removed && WinFileExists(program)) {
        std::string host = HostPathOf(program);
        if (!host.empty()) RemoveFileAt(host);
    }
    OpenLanguageFile();
    return removed;
}

int CheckInstalledVersion(SetupWizardState& s)
{
    if (std::string error = SharedState::WriteSetupProcessId(CurrentProcessId()); !error.empty()) {
        ReportWriteFailure(s.LauncherWindow, "The running installer cannot be recorded in " + WindowsFolder +
                                                 "\\KVFile.ini: " + error + ".");
        return LauncherFailed;
    }
    ProductKey = s.SetupTitle;
    bool lograinUpdate = false;
    if (ProductKey == "Pastline") {
        std::string l = SharedState::ClientPath("Lograin");
        bool found = false;
        if (!l.empty()) {
            Fields f = SplitFields(l, ';');
            std::string productIni = f.F1.empty() ? l + "\\Product.ini" : f.F1 + "\\" + f.Rest + "\\Product.ini";
            std::string version = IsSandboxPath(productIni) ? IniAt(productIni).ReadString("Version", "Version", "") : std::string();
            std::string word = LastWord(version);
            if (word == "1.10" || word == "1.20") {
                s.InstalledPath = productIni;
                ProductKey = "Lograin";
                lograinUpdate = found = true;
            }
        }
        if (!found) s.InstalledPath = SharedState::ClientPath(ProductKey);
    } else {
        s.InstalledPath = SharedState::ClientPath(ProductKey);
        if (s.InstalledPath.empty() && ProductKey == "Lograin Works") s.InstalledPath = SharedState::ClientPath("Lograin");
    }
    if (ProductKey == "Calivo" && s.InstalledPath.empty()) {
        std::string c = SharedState::OldInstallFolder();
        size_t cut = c.rfind('\\');
        if (!c.empty() && cut != std::string::npos) s.InstalledPath = c.substr(0, cut + 1) + ";" + c.substr(cut + 1);
    }

    if (s.InstalledCheckVersion > s.PackageCheckVersion) {
        Ui().MessageBox(SetupText("S_FormMessageYouAlreadyTo..."), SetupText("S_FormMessageInformation"),
                        Box::Ok | Box::IconInformation, true);
        return LauncherCancelled;
    }

    if (!s.InstalledPath.empty()) {
        std::string caption = SetupText("S_FormMessageConfirmation");
        std::string text = SetupText("S_FormMessageSetupWill...");
        if (lograinUpdate) text = SetupText("S_FormMessagePlesaeUpdate...") + " " + text;
        if (s.ParentPath.empty()) {
            int answer = Ui().MessageBox(text, caption, Box::YesNo | Box::IconQuestion, true);
            if (answer != Box::IdYes) {
                LanguageFile.reset();
                return LauncherCancelled;
            }
        }
        if (!RemoveOldVersion(s)) return LauncherFailed;
    }
    if (ProductKey == "Pastline" && !s.ParentPath.empty()) s.InstalledPath.clear();
    ProductKey = s.SetupTitle;
    Ui().ProcessMessages();
    return 0;
}
