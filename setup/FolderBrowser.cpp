#include "setup/FolderBrowser.h"

#include <filesystem>

#include "setup/rules/SetupState.h"

int BrowseFlagsValue(const TBrowseFlags& flags)
{
    int value = 0;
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
    if (!control) throw Exception("I need WinControl!!!");
    return control->Handle();
}

} // namespace

TFolderBrowser::TFolderBrowser(TComponent* owner) : TComponent(owner), owner_(OwnerHandle(owner)) {}

bool TFolderBrowser::Execute()
{
    SandboxRoot* sandbox = Services().Sandbox;
    std::string start;
    if (sandbox && !Folder.empty()) {
        HostPath p = sandbox->ToHost(Folder);
        std::error_code ec;
        if (p.Ok && std::filesystem::is_directory(p.Path, ec)) start = p.Path.string();
    }
    std::string chosen = start;
    if (!CurrentModalSeam().BrowseFolder(Title, chosen)) return false;
    std::string windowsPath = sandbox ? sandbox->ToWindows(chosen) : std::string();
    if (windowsPath.empty()) {
        if (SetupUi* ui = Services().Ui)
            ui->MessageBox("The folder " + chosen + " lies outside the installation's drives.", "Error",
                           Box::Ok | Box::IconStop, true);
        return false;
    }
    FolderDialogRequests requests = FolderCallBack(windowsPath, OnChangeFolder);
    if (requests.EnableOk && *requests.EnableOk == 0) return false;
    Folder = windowsPath;
    return true;
}
