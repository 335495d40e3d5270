/*
 * Connects the browse component to the modal seam's folder dialog. Execute offers the sandbox's
 * drives as roots and converts paths between host and Windows form in both directions. It passes
 * each selection change through FolderCallBack to the owner's OnChangeFolder. Without
 * Services().Sandbox, Execute returns false before any dialog is shown.
 */
#include "setup/FolderBrowser.h"

#include <filesystem>

#include "setup/rules/SetupState.h"

int BrowseFlagsValue(const TBrowseFlags& flags)
{
    int value = 0;
    // Each flag adds its value once, since the set holds no duplicates: {bfDirsOnly, bfStatusText}
    // gives 0x1 + 0x4 = 0x5.
    for (TBrowseFlag f : flags) {
        switch (f) {
        case TBrowseFlag::bfComputersOnly: value += 0x1000; break;
        case TBrowseFlag::bfPrintersOnly: value += 0x2000; break;
        case TBrowseFlag::bfDirsOnly: value += 0x1; break;
        case TBrowseFlag::bfStatusText: value += 0x4; break;
        }
    }
    return value;
}

FolderDialogRequests FolderCallBack(const std::string& selectedPath, const TFolderChangeEvent& handler)
{
    FolderDialogRequests r;
    // -1 and an empty status mean the handler left them alone, so only the values it changed
    // become requests; an empty path skips the handler entirely.
    int enabledOk = -1;
    std::string status;
    if (handler && !selectedPath.empty()) handler(selectedPath, enabledOk, status);
    if (enabledOk != -1) r.EnableOk = enabledOk;
    if (!status.empty()) r.StatusText = status;
    return r;
}

namespace {

HWND OwnerHandle(TComponent* owner)
{
    auto* control = dynamic_cast<TWinControl*>(owner);
    // Thrown from the constructor's initializer, so no component is built for an owner that is not
    // windowed.
    if (!control) throw Exception("I need WinControl!!!");
    return control->Handle();
}

} // namespace

TFolderBrowser::TFolderBrowser(TComponent* owner) : TComponent(owner), owner_(OwnerHandle(owner)) {}

bool TFolderBrowser::Execute()
{
    SandboxRoot* sandbox = Services().Sandbox;
    SetupUi* ui = Services().Ui;
    if (!sandbox) return false;
    FolderBrowseCall call;
    call.Title = Title;
    call.StatusLine = BrowseFlags.count(TBrowseFlag::bfStatusText) > 0;
    // Each root is labelled "C:" and so on and paired with the host folder that drive maps to.
    for (const auto& [letter, host] : sandbox->Drives()) call.Roots.emplace_back(std::string(1, letter) + ":", host.string());
    if (!Folder.empty()) {
        HostPath p = sandbox->ToHost(Folder);
        std::error_code ec;
        // A preset Folder that does not map, or is not an existing directory, is ignored and the
        // dialog picks its own start.
        if (p.Ok && std::filesystem::is_directory(p.Path, ec)) call.Start = p.Path.string();
    }
    // The lambda captures locals by reference, so it must not outlive this call.
    call.OnSelectionChange = [&](const std::string& host, int& enableOk, std::string& statusText) {
        // The host path the dialog reports is turned back into Windows form before the handler
        // sees it.
        FolderDialogRequests requests = FolderCallBack(sandbox->ToWindows(host), OnChangeFolder);
        if (requests.EnableOk) enableOk = *requests.EnableOk;
        if (requests.StatusText) statusText = *requests.StatusText;
    };
    std::string chosen;
    if (!CurrentModalSeam().BrowseFolder(call, chosen)) return false;
    std::string windowsPath = sandbox->ToWindows(chosen);
    if (windowsPath.empty()) {
        // The dialog offers nothing else; a seam that answers with another folder is refused.
        if (ui)
            ui->MessageBox("The folder " + chosen + " lies outside the installation's drives.", "Error",
                           Box::Ok | Box::IconStop, true);
        return false;
    }
    // Folder changes only here; every false return leaves it as it was.
    Folder = windowsPath;
    return true;
}
