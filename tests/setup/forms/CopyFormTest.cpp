// The copy page as a real form: its texts, the one run of the install sequence, the wiring to
// the main window.
#include <gtest/gtest.h>

#include "../PackageFixture.h"
#include "platform/vcl/Forms.h"
#include "setup/CopyForm.h"
#include "setup/rules/SetupState.h"

namespace {

TEST(CopyFormTest, ShowingThePageRunsTheSequenceOnceAndHandsOver)
{
    SetupSandbox box;
    PreparePackage(box);
    TForm mainWindow(nullptr);
    TLabel title1(&mainWindow, &mainWindow), title2(&mainWindow, &mainWindow);
    TfrmCopyForm page(nullptr);
    std::vector<std::string> events;
    page.MainTitle1 = &title1;
    page.MainTitle2 = &title2;
    page.Inputs = [] { return FixtureInputs(); };
    page.EnableMainWindow = [&](bool on) { events.push_back(on ? "enable" : "disable"); };
    page.SequenceEnded = [&](bool installed) { events.push_back(installed ? "installed" : "failed"); };

    page.FormShow(&page);
    EXPECT_EQ(page.Label1->Caption, "Installing");
    EXPECT_EQ(page.Label2->Caption, "Tool is configuring your new software installation.");
    EXPECT_EQ(title1.Caption, "Setup Status");
    EXPECT_FALSE(title2.Visible);
    EXPECT_TRUE(page.Timer1->Enabled);

    page.Timer1Timer(page.Timer1);
    EXPECT_FALSE(page.Timer1->Enabled);
    EXPECT_EQ(events, (std::vector<std::string>{"disable", "enable", "installed"}));
    EXPECT_TRUE(page.Installed());
    EXPECT_EQ(page.Label3->Caption, "Create Shortcut Entries");
    EXPECT_TRUE(box.Exists("C:\\Apps\\Tool\\Tool.exe"));
    // The four registration lists share one scale: 2 + 3 + 11 + 1 entries, each one step.
    EXPECT_EQ(page.ProgressBar1->Max, 17);
    EXPECT_EQ(page.ProgressBar1->Position, 17);
}

TEST(CopyFormTest, ARefusedPackageEndsTheSequenceAsFailed)
{
    SetupSandbox box;
    PreparePackage(box, "[SourcePath]\n1=Files;\n[CopyPath]\n1=Dest_Path;\n[FileCopyList]\n1=..\\x;1;1\n");
    box.Write("C:\\Windows\\MultiLanguage.ini", "[S_FormMessageInstalling]\nString=Installation\n"
                                                "[S_FormMessageIsConfigure...]\nString=wird eingerichtet.\n");
    SelectedLanguage = "German";
    LanguageFile = std::make_unique<TIniFile>(box.Host("C:\\Windows\\MultiLanguage.ini").string());
    TfrmCopyForm page(nullptr);
    bool ended = false, outcome = true;
    page.Inputs = [] { return FixtureInputs(); };
    page.SequenceEnded = [&](bool installed) { ended = true, outcome = installed; };
    page.FormShow(&page);
    EXPECT_EQ(page.Label1->Caption, "Installation");
    EXPECT_EQ(page.Label2->Caption, "Tool wird eingerichtet.");
    page.Timer1Timer(page.Timer1);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(outcome);
    EXPECT_FALSE(box.Exists("C:\\Apps\\Tool\\Tool.exe"));
}

} // namespace
