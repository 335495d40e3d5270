/*
 * RunInstallation passes a copy-page request either to a runner installed by tests or to
 * CopyEngine. On the engine path, the request's fields are copied into InstallInputs and the page
 * is wrapped in ProgressAdapter, which forwards each progress call unchanged. The replacement is a
 * function-local static shared by all calls, so a test must clear it with an empty runner.
 */
#include "setup/InstallSeam.h"

#include "setup/rules/CopyEngine.h"

namespace {
InstallRunner& Replacement()
{
    static InstallRunner runner;
    return runner;
}

// The engine's progress reports passed on to the page.
class ProgressAdapter : public InstallProgress {
public:
    explicit ProgressAdapter(CopyPageProgress& page) : page_(page) {}
    void SetMax(int max) override { page_.SetMax(max); }
    void SetPosition(int position) override { page_.SetPosition(position); }
    void SetStatus(const std::string& text) override { page_.SetStatus(text); }

private:
    CopyPageProgress& page_;
};

bool EngineRun(const CopyPageRequest& request, CopyPageProgress& progress)
{
    InstallInputs inputs;
    inputs.PackageName = request.PackageName;
    inputs.ShortCompany = request.ShortCompany;
    inputs.Version = request.Version;
    inputs.InstalledPath = request.InstalledPath;
    inputs.OldProgramFolder = request.OldProgramFolder;
    inputs.LauncherWindow = request.LauncherWindow;
    ProgressAdapter adapter(progress);
    // The adapter lives on this frame and the engine is a temporary, so neither outlives the call.
    return CopyEngine(inputs, &adapter).Run();
}
} // namespace

void SetInstallRunnerForTests(InstallRunner runner) { Replacement() = std::move(runner); }

bool RunInstallation(const CopyPageRequest& request, CopyPageProgress& progress)
{
    // An empty std::function tests false, which is how an empty runner brings the engine back.
    if (Replacement()) return Replacement()(request, progress);
    return EngineRun(request, progress);
}
