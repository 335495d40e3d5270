#pragma once
// How the copy page runs the installation proper (folder tables, copy list, registration,
// registry lists, shortcuts, installed record): one call, replaceable in tests.
#include <cstdint>
#include <functional>
#include <string>

struct CopyPageRequest {
    std::string PackageName, ShortCompany, Version;
    std::string InstalledPath;      // "base;sub" of the installation replaced; empty: none
    std::string OldProgramFolder;   // Start-menu folder of a removed earlier Calivo installation
    uint32_t LauncherWindow = 0;
};

// The copy page's progress bar and status line.
class CopyPageProgress {
public:
    virtual ~CopyPageProgress() = default;
    virtual void SetMax(int max) = 0;
    virtual void SetPosition(int position) = 0;
    virtual void SetStatus(const std::string& text) = 0;
};

// True when everything was installed; false when the package was refused or a copy failed (the
// installation engine has told the user and the launcher).
using InstallRunner = std::function<bool(const CopyPageRequest&, CopyPageProgress&)>;
bool RunInstallation(const CopyPageRequest& request, CopyPageProgress& progress);
// Tests replace the engine; an empty runner restores it.
void SetInstallRunnerForTests(InstallRunner runner);
