// The folder browser: Windows paths in and out over the modal seam, and the real dialog, which
// shows the sandbox's drives and nothing outside them.
#include <algorithm>
#include <filesystem>
#include <functional>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "../SetupSandbox.h"
#include "platform/vcl/FolderDialog.h"
#include "platform/vcl/StdCtrls.h"
#include "setup/FolderBrowser.h"
#include "setup/rules/SetupState.h"

namespace fs = std::filesystem;

namespace {

// Plays the folder dialog: sees what it was asked to show, answers with a host folder or cancels.
class FolderSeam : public ModalSeam {
public:
    FolderSeam() { SetModalSeam(this); }
    ~FolderSeam() override { SetModalSeam(nullptr); }
    std::function<bool(const FolderBrowseCall& call, std::string& folder)> Play;
    std::vector<FolderBrowseCall> Shown;

    int MessageBox(const MessageBoxCall&) override { return IDOK; }
    bool FileDialog(const FileDialogCall&, std::string&) override { return false; }
    TModalResult ShowModal(TForm*) override { return mrCancel; }
    bool BrowseFolder(const FolderBrowseCall& call, std::string& folder) override
    {
        Shown.push_back(call);
        return Play && Play(call, folder);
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

    // First browse: nothing preselected; the dialog shows the sandbox's drives; the user picks
    // C:\Apps\Tools.
    browser.Title = "SelectFolder";
    seam.Play = [&](const FolderBrowseCall&, std::string& folder) {
        folder = box.Host("C:\\Apps\\Tools").string();
        return true;
    };
    ASSERT_TRUE(browser.Execute());
    EXPECT_EQ(browser.Folder, "C:\\Apps\\Tools");
    ASSERT_EQ(seam.Shown.size(), 1u);
    EXPECT_EQ(seam.Shown[0].Title, "SelectFolder");
    EXPECT_EQ(seam.Shown[0].Start, "");
    EXPECT_EQ(seam.Shown[0].Roots, (std::vector<std::pair<std::string, std::string>>{
                                       {"C:", (box.Root() / "C").string()}, {"D:", box.Package().string()}}));
    // The next browse starts there; cancelling keeps it.
    seam.Play = nullptr;
    EXPECT_FALSE(browser.Execute());
    EXPECT_EQ(browser.Folder, "C:\\Apps\\Tools");
    EXPECT_EQ(seam.Shown[1].Start, box.Host("C:\\Apps\\Tools").string());

    // A folder that does not exist opens the dialog without a preselection.
    browser.Folder = "C:\\Nowhere";
    browser.Execute();
    EXPECT_EQ(seam.Shown.back().Start, "");

    // An answer outside the sandbox is not taken.
    browser.Folder = "C:\\Apps";
    seam.Play = [&](const FolderBrowseCall&, std::string& folder) {
        folder = box.Outside().string();
        return true;
    };
    EXPECT_FALSE(browser.Execute());
    EXPECT_EQ(browser.Folder, "C:\\Apps");
    ASSERT_EQ(box.Ui.Boxes.size(), 1u);
    EXPECT_NE(box.Ui.Boxes[0].Text.find(box.Outside().string()), std::string::npos);
}

TEST(FolderBrowserTest, TheCallBackPassesTheHandlersRequests)
{
    FolderDialogRequests quiet = FolderCallBack("C:\\Good", [](const std::string&, int&, std::string&) {});
    EXPECT_FALSE(quiet.EnableOk);
    EXPECT_FALSE(quiet.StatusText);
    TFolderChangeEvent judge = [](const std::string& folder, int& enabledOk, std::string& status) {
        EXPECT_EQ(enabledOk, -1);
        EXPECT_EQ(status, "");
        if (folder == "C:\\Bad") enabledOk = 0, status = "Not here";
    };
    FolderDialogRequests bad = FolderCallBack("C:\\Bad", judge);
    EXPECT_EQ(bad.EnableOk, 0);
    EXPECT_EQ(bad.StatusText, "Not here");
    EXPECT_FALSE(FolderCallBack("", judge).EnableOk);   // not a file-system folder
}

// The real dialog under the offscreen platform, played through its widgets.
class RealFolderDialog {
public:
    // Runs `play` on the dialog once it is open; it must close the dialog.
    static void Play(std::function<void(QDialog&, QTreeWidget&)> play)
    {
        QTimer::singleShot(0, [play] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* tree = dialog->findChild<QTreeWidget*>(FolderTreeName);
            ASSERT_NE(tree, nullptr);
            play(*dialog, *tree);
            if (dialog->isVisible()) dialog->reject();
        });
    }
    static std::string Path(QTreeWidgetItem* item) { return item->data(0, FolderPathRole).toString().toStdString(); }
    // Every item of the tree with every folder opened, depth first.
    static void OpenAll(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& all)
    {
        all.push_back(item);
        item->setExpanded(true);
        for (int i = 0; i < item->childCount(); ++i) OpenAll(item->child(i), all);
    }
    static QPushButton* Ok(QDialog& dialog)
    {
        return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    }
};

TEST(FolderBrowserTest, TheDialogShowsTheSandboxDrivesOnlyAndStartsAtTheFolderGiven)
{
    SetupSandbox box;
    TForm form(nullptr);
    TFolderBrowser browser(&form);
    fs::create_directories(box.Host("C:\\Apps\\Tools"));
    fs::create_directories(box.Root() / "E" / "Data");               // a further drive of the sandbox
    WriteHostFile(box.Outside() / "secret.txt", "host");
    fs::create_directory_symlink(box.Outside(), box.Host("C:\\Apps") / "Out");   // a way out, not listed
    fs::create_directory_symlink("/", box.Root() / "F");            // a drive folder that is a link
    browser.Folder = "C:\\Apps\\Tools";

    std::vector<std::string> roots, shown;
    std::string start;
    RealFolderDialog::Play([&](QDialog& dialog, QTreeWidget& tree) {
        for (int i = 0; i < tree.topLevelItemCount(); ++i) roots.push_back(tree.topLevelItem(i)->text(0).toStdString());
        start = tree.currentItem() ? RealFolderDialog::Path(tree.currentItem()) : "";
        std::vector<QTreeWidgetItem*> all;
        for (int i = 0; i < tree.topLevelItemCount(); ++i) RealFolderDialog::OpenAll(tree.topLevelItem(i), all);
        for (QTreeWidgetItem* item : all) shown.push_back(RealFolderDialog::Path(item));
        // Every item is a folder inside one of the drives; take C:\Apps.
        for (QTreeWidgetItem* item : all)
            if (item->text(0) == "Apps") tree.setCurrentItem(item);
        dialog.accept();
    });
    ASSERT_TRUE(browser.Execute());
    EXPECT_EQ(roots, (std::vector<std::string>{"C:", "D:", "E:"}));
    EXPECT_EQ(start, box.Host("C:\\Apps\\Tools").string());
    EXPECT_EQ(browser.Folder, "C:\\Apps");
    for (const std::string& path : shown) {
        EXPECT_FALSE(box.Sandbox.ToWindows(path).empty()) << path;
        EXPECT_EQ(path.find(box.Outside().string()), std::string::npos) << path;
        EXPECT_EQ(path.find("/Apps/Out"), std::string::npos) << path;
    }
    EXPECT_NE(std::find(shown.begin(), shown.end(), (box.Root() / "E" / "Data").string()), shown.end());
}

TEST(FolderBrowserTest, TheChangeHandlerJudgesEveryFolderTheUserMovesTo)
{
    SetupSandbox box;
    TForm form(nullptr);
    TFolderBrowser browser(&form);
    browser.BrowseFlags = {TBrowseFlag::bfStatusText};
    fs::create_directories(box.Host("C:\\Good"));
    fs::create_directories(box.Host("C:\\Bad"));
    std::vector<std::string> seen;
    browser.SetOnChangeFolder([&](const std::string& folder, int& enabledOk, std::string& status) {
        seen.push_back(folder);
        if (folder == "C:\\Bad") enabledOk = 0, status = "Not here";
        if (folder == "C:\\Good") enabledOk = 1;
    });
    bool okOnBad = true, okOnGood = false;
    std::string status;
    RealFolderDialog::Play([&](QDialog& dialog, QTreeWidget& tree) {
        QTreeWidgetItem* c = tree.topLevelItem(0);
        c->setExpanded(true);
        for (int i = 0; i < c->childCount(); ++i) {
            tree.setCurrentItem(c->child(i));
            if (c->child(i)->text(0) == "Bad") {
                okOnBad = RealFolderDialog::Ok(dialog)->isEnabled();
                status = dialog.findChild<QLabel*>(FolderStatusName)->text().toStdString();
            }
        }
        for (int i = 0; i < c->childCount(); ++i)
            if (c->child(i)->text(0) == "Good") tree.setCurrentItem(c->child(i));
        okOnGood = RealFolderDialog::Ok(dialog)->isEnabled();
        RealFolderDialog::Ok(dialog)->click();
    });
    ASSERT_TRUE(browser.Execute());
    EXPECT_FALSE(okOnBad);
    EXPECT_EQ(status, "Not here");
    EXPECT_TRUE(okOnGood);
    EXPECT_EQ(browser.Folder, "C:\\Good");
    ASSERT_GE(seen.size(), 2u);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "C:\\Bad"), seen.end());
}

} // namespace
