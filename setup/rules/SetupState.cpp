/*
 * Holds the installer's run-wide state: the Windows folders and product values as globals, a
 * services record and a private outcome of the run (failed, launcher already told of failure).
 * Windows paths reach files only through the installed sandbox, so HostPathOf and IniAt map
 * nothing until Services().Sandbox is set. Write failures go through ReportWriteFailure, which
 * marks the run failed, tells the launcher at most once and then shows a box. ResetSetupState puts
 * every global and the outcome back to their start values.
 */
#include "setup/rules/SetupState.h"

#include <mutex>

#include "platform/file/SyncFiles.h"

std::string WindowsFolder;
std::string SystemFolder;
std::string InstallerFolder;
std::string SetupInfoFolder;
std::string ProductIniPath;
std::string PackageIniPath;
std::string ProductTitle;
std::string ProductKey;
std::string ShortcutProgram;
std::string InstallFolder;
std::string ProgramFolderName;
std::string RecordIniPath;
std::string LanguageFolder;
std::string SelectedLanguage = "0";
std::unique_ptr<TIniFile> LanguageFile;

namespace {
// ResetSetupState resets both flags, while ClearRunFailure clears only Failed, so a launcher
// already told of failure is not told again in the same run.
struct RunOutcome {
    bool Failed = false;
    bool LauncherToldFailure = false;
};
RunOutcome& Outcome()
{
    static RunOutcome outcome;
    return outcome;
}
} // namespace

SetupServices& Services()
{
    static SetupServices services;
    return services;
}

void ResetSetupState()
{
    for (std::string* s : {&WindowsFolder, &SystemFolder, &InstallerFolder, &SetupInfoFolder, &ProductIniPath, &PackageIniPath,
                           &ProductTitle, &ProductKey, &ShortcutProgram, &InstallFolder, &ProgramFolderName,
                           &RecordIniPath, &LanguageFolder})
        s->clear();
    SelectedLanguage = "0";
    LanguageFile.reset();
    Outcome() = RunOutcome();
}

std::string HostPathOf(const std::string& windowsPath)
{
    // Without an installed sandbox every path maps to the empty text, which IniAt turns into a
    // reader on no file.
    if (!Services().Sandbox) return std::string();
    HostPath p = Services().Sandbox->ToHost(windowsPath);
    return p.Ok ? p.Path.string() : std::string();
}

TIniFile IniAt(const std::string& windowsPath) { return TIniFile(HostPathOf(windowsPath)); }

std::string WriteErrorOf(const TIniFile& ini) { return ini.LastError().empty() ? "the file cannot be written" : ini.LastError(); }

void PostToLauncher(uint32_t launcherWindow, uint32_t wParam)
{
    if (launcherWindow == 0 || !Services().Launcher) return;
    // Only failure is posted once; cancelled (20) is posted each time it is asked for.
    if (wParam == LauncherFailed) {
        if (Outcome().LauncherToldFailure) return;
        Outcome().LauncherToldFailure = true;
    }
    Services().Launcher->PostMessage(launcherWindow, LauncherMessage, wParam, 0);
}

void ReportWriteFailure(uint32_t launcherWindow, const std::string& text)
{
    MarkRunFailed();
    PostToLauncher(launcherWindow, LauncherFailed);
    if (SetupUi* ui = Services().Ui) {
        // Pending window messages are handled before the box is shown.
        ui->ProcessMessages();
        ui->MessageBox(text, "Error", Box::Ok | Box::IconStop, true);
    }
}

void RewriteWhileWindowPaints(const std::function<void()>& work)
{
    // Set on the worker: a rewrite asked from inside another one runs there and then, and never
    // pumps the window from a thread that is not the window's.
    thread_local bool inRewrite = false;
    SetupUi* ui = Services().Ui;
    if (inRewrite || !ui) {
        work();
        return;
    }
    // One at a time even should the pumping let a second one in: it waits for the first.
    static std::mutex oneAtATime;
    // The lock is taken on the worker, so a second rewrite let in by the pumping waits there while
    // this thread keeps painting.
    RunWhileWaiting(
        [&] {
            std::lock_guard hold(oneAtATime);
            struct Within {
                Within() { inRewrite = true; }
                ~Within() { inRewrite = false; }
            } within;
            work();
        },
        [ui] { ui->ProcessMessages(); });
}

void MarkRunFailed() { Outcome().Failed = true; }
bool RunFailed() { return Outcome().Failed; }
void ClearRunFailure() { Outcome().Failed = false; }
