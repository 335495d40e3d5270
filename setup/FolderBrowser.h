#pragma once
// A non-visual component that lets the user choose a folder: it shows the folder dialog with a
// title, preselects a folder, lets its owner judge every folder the user moves to and gives back
// the chosen folder's path. The installer works with Windows paths: the dialog shows the drives of
// the sandbox (C:, D:, ...) and the folders on them, and nothing else, so a folder outside the
// sandbox cannot be chosen.
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/vcl/Forms.h"

enum class TBrowseFlag { bfComputersOnly, bfPrintersOnly, bfDirsOnly, bfStatusText };
using TBrowseFlags = std::set<TBrowseFlag>;
// The dialog options of a flag set (the Windows shell's values summed).
int BrowseFlagsValue(const TBrowseFlags& flags);

// Called when the selection moves to a folder: it may set EnabledOK (0 or 1; it arrives as -1,
// "leave as is") and StatusText (it arrives empty).
using TFolderChangeEvent = std::function<void(const std::string& folder, int& enabledOk, std::string& statusText)>;

// What the dialog is asked to do after a selection change.
struct FolderDialogRequests {
    std::optional<int> EnableOk;
    std::optional<std::string> StatusText;
};
FolderDialogRequests FolderCallBack(const std::string& selectedPath, const TFolderChangeEvent& handler);

class TFolderBrowser : public TComponent {
public:
    // The owner must be a windowed control; otherwise this throws "I need WinControl!!!".
    explicit TFolderBrowser(TComponent* owner);

    TBrowseFlags BrowseFlags;
    std::string Folder;
    std::string Title = "Select folder";
    TFolderChangeEvent OnChangeFolder;

    void SetFolder(const std::string& folder) { Folder = folder; }
    void SetOnChangeFolder(TFolderChangeEvent handler) { OnChangeFolder = std::move(handler); }
    // True with Folder set to the chosen folder; false when cancelled (Folder unchanged). The
    // change handler is asked at every move of the selection; where it disables OK, that folder
    // cannot be taken.
    bool Execute();
    HWND OwnerWindow() const { return owner_; }

private:
    HWND owner_;
};
