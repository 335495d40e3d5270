#include "setup/InstallSeam.h"

namespace {
InstallRunner& Replacement()
{
    static InstallRunner runner;
    return runner;
}

// Until the installation engine is part of this build the copy step installs nothing and says so.
bool EngineRun(const CopyPageRequest&, CopyPageProgress& progress)
{
    progress.SetStatus("No installation engine in this build");
    return false;
}
} // namespace

void SetInstallRunnerForTests(InstallRunner runner) { Replacement() = std::move(runner); }

bool RunInstallation(const CopyPageRequest& request, CopyPageProgress& progress)
{
    if (Replacement()) return Replacement()(request, progress);
    return EngineRun(request, progress);
}
