// The folder browser over the modal seam: Windows paths in and out, the sandbox as the limit.
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "../SetupSandbox.h"
#include "platform/vcl/StdCtrls.h"
#include "setup/FolderBrowser.h"
#include "setup/rules/SetupState.h"

namespace fs = std::filesystem;

namespace {

// Plays the folder dialog: sees title and start folder, answers with a host folder or cancels.
class FolderSeam : public ModalSeam {
public:
    FolderSeam() { SetModalSeam(this); }
    ~FolderSeam() override { SetModalSeam(nullptr); }
    std::function<bool(const std::string& title, std::string& folder)> Play;
    std::vector<std::pair<std::string, std::string>> Shown;   // title, start folder

    int MessageBox(const MessageBoxCall&) override { return IDOK; }
    bool FileDialog(const FileDialogCall&, std::string&) override { return false; }
    TModalResult ShowModal(TForm*) override { return mrCancel; }
    bool BrowseFolder(const std::string& title, std::string& folder) override
    {
        Shown.emplace_back(title, folder);
        return Play && Play(title, folder);
    }
};

TEST(FolderBrowserTest, TheOwnerMustBeAWindowedControl)
{
    TComponent plain(nullptr);
    try {
        TFolderBrowser browser(&plain);
        FAIL() << "constructed";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "I need WinControl!!!");
    }
    TForm form(nullptr);
    TFolderBrowser browser(&form);
    EXPECT_EQ(browser.Title, "Select folder");
    EXPECT_TRUE(browser.BrowseFlags.empty());
    EXPECT_EQ(browser.Folder, "");
    EXPECT_EQ(browser.OwnerWindow(), form.Handle());
    EXPECT_EQ(BrowseFlagsValue({TBrowseFlag::bfDirsOnly, TBrowseFlag::bfStatusText}), 0x5);
    EXPECT_EQ(BrowseFlagsValue({TBrowseFlag::bfComputersOnly, TBrowseFlag::bfPrintersOnly}), 0x3000);
}

TEST(FolderBrowserTest, ChoosesInsideTheSandboxAndKeepsTheFolderOnCancel)
{
    SetupSandbox box;
    FolderSeam seam;
    TForm form(nullptr);
    TFolderBrowser browser(&form);
    fs::create_directories(box.Host("C:\\Apps\\Tools"));

    // First browse: nothing preselected; the user picks C:\Apps\Tools.
    browser.Title = "SelectFolder";
    seam.Play = [&](const std::string&, std::string& folder) {
        folder = box.Host("C:\\Apps\\Tools").string();
        return true;
    };
    ASSERT_TRUE(browser.Execute());
    EXPECT_EQ(browser.Folder, "C:\\Apps\\Tools");
    // The next browse starts there; cancelling keeps it.
    seam.Play = nullptr;
    EXPECT_FALSE(browser.Execute());
    EXPECT_EQ(browser.Folder, "C:\\Apps\\Tools");
    ASSERT_EQ(seam.Shown.size(), 2u);
    EXPECT_EQ(seam.Shown[0], (std::pair<std::string, std::string>{"SelectFolder", ""}));
    EXPECT_EQ(seam.Shown[1].second, box.Host("C:\\Apps\\Tools").string());

    // A folder that does not exist opens the dialog without a preselection.
    browser.Folder = "C:\\Nowhere";
    browser.Execute();
    EXPECT_EQ(seam.Shown.back().second, "");

    // A folder outside the sandbox cannot be taken.
    browser.Folder = "C:\\Apps";
    seam.Play = [&](const std::string&, std::string& folder) {
        folder = box.Outside().string();
        return true;
    };
    EXPECT_FALSE(browser.Execute());
    EXPECT_EQ(browser.Folder, "C:\\Apps");
    ASSERT_EQ(box.Ui.Boxes.size(), 1u);
    EXPECT_NE(box.Ui.Boxes[0].Text.find(box.Outside().string()), std::string::npos);
}

TEST(FolderBrowserTest, TheChangeHandlerJudgesTheFolder)
{
    SetupSandbox box;
    FolderSeam seam;
    TForm form(nullptr);
    TFolderBrowser browser(&form);
    fs::create_directories(box.Host("C:\\Good"));
    fs::create_directories(box.Host("C:\\Bad"));
    std::vector<std::string> seen;
    browser.SetOnChangeFolder([&](const std::string& folder, int& enabledOk, std::string& status) {
        seen.push_back(folder);
        EXPECT_EQ(enabledOk, -1);
        EXPECT_EQ(status, "");
        if (folder == "C:\\Bad") enabledOk = 0, status = "Not here";
    });
    std::string pick = "C:\\Bad";
    seam.Play = [&](const std::string&, std::string& folder) {
        folder = box.Host(pick).string();
        return true;
    };
    EXPECT_FALSE(browser.Execute());
    EXPECT_EQ(browser.Folder, "");
    pick = "C:\\Good";
    EXPECT_TRUE(browser.Execute());
    EXPECT_EQ(browser.Folder, "C:\\Good");
    EXPECT_EQ(seen, (std::vector<std::string>{"C:\\Bad", "C:\\Good"}));

    // The callback's requests: none while the handler leaves both as they arrive.
    FolderDialogRequests quiet = FolderCallBack("C:\\Good", [](const std::string&, int&, std::string&) {});
    EXPECT_FALSE(quiet.EnableOk);
    EXPECT_FALSE(quiet.StatusText);
    FolderDialogRequests bad = FolderCallBack("C:\\Bad", browser.OnChangeFolder);
    EXPECT_EQ(bad.EnableOk, 0);
    EXPECT_EQ(bad.StatusText, "Not here");
    EXPECT_FALSE(FolderCallBack("", browser.OnChangeFolder).EnableOk);   // not a file-system folder
}

} // namespace
