// Captions, the About window and Help, from the files beside the program.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/Unit4.h"
#include "calivo/link/Branding.h"
#include "calivo/link/LinkState.h"
#include "platform/win/WinApi.h"
#include "tests/support/ProgramFixture.h"

namespace {

class BrandingTest : public ProgramFixture {
protected:
    // Slave 1's registers 0, 5 and 140 are preset before any test shows the window. The scan that
    // FormShow runs therefore reads these values.
    void SetUp() override
    {
        ProgramFixture::SetUp();
        StartProgram();
        Fake->SetRegister(1, 0, 1);
        Fake->SetRegister(1, 5, 3);
        Fake->SetRegister(1, 140, 9999);
    }
};

// Title in Product.ini captions Form1, Form4, Form5 and the About labels, while Form2 keeps its
// own caption. The Shortcuts entry for the program supplies BaseCaption.
TEST_F(BrandingTest, ProductFileBrandsTheWindowsAtTheEndOfTheScan)
{
    WriteFile("Product.ini", "[Product]\r\nTitle=X\r\nVersion=Y\r\nCompany=Z\r\n[Shortcuts]\r\nCali_vo.exe=Viewer\r\n");
    Form1->FormShow(Form1);
    EXPECT_EQ(Form1->Caption(), "X");
    EXPECT_EQ(Form4->Caption(), "X");
    EXPECT_EQ(Form5->Caption(), "X");
    EXPECT_EQ(Form2->Caption(), "About");
    EXPECT_EQ(Form2->Label3->Caption(), "X");
    EXPECT_EQ(Form2->Label4->Caption(), "Y");
    EXPECT_EQ(Form2->Label2->Caption(), "Z");
    EXPECT_EQ(Form2->Label1->Caption(), "All Rights Reserved");
    EXPECT_EQ(BaseCaption, "Viewer");   // no "Title.ini": the product file's caption stays
}

// LoadProductInfo runs before each title file, so every case starts from the product file's state.
// Text after the first carriage return is dropped, and an empty file gives an empty caption.
TEST_F(BrandingTest, TitleFileGivesTheBaseCaptionUpToTheFirstCarriageReturn)
{
    struct Case {
        std::string content, expected;
    } cases[] = {
        {"Abc\r\nDef", "Abc"},
        {"Whole line", "Whole line"},
        {"", ""},
    };
    for (const auto& c : cases) {
        WriteFile("Title.ini", c.content);
        LoadProductInfo();
        LoadTitleText("Title.ini");
        EXPECT_EQ(BaseCaption, c.expected);
    }
}

TEST_F(BrandingTest, MissingOrBrokenFilesNeverStopTheScanFromConnecting)
{
    // The first pass has no Logo.bmp and the second has one that is not a bitmap. Both use a
    // Product.ini whose section header never closes.
    for (const char* logo : {"", "not a bitmap"}) {
        if (*logo) WriteFile("Logo.bmp", logo);
        WriteFile("Product.ini", "[Product\nTitle=broken section\n");
        // Clearing the calls leaves only the reads made by this FormShow to check.
        Fake->Calls.clear();
        Form1->FormShow(Form1);
        EXPECT_EQ(Form1->Caption(), "");
        EXPECT_EQ(BaseCaption, "Controller Parameter Viewer");
        EXPECT_FALSE(Fake->CallsOf("Read").empty());
        EXPECT_EQ(Fake->CallsOf("Read").back().Start, 140);   // the identification ran
    }
}

TEST_F(BrandingTest, HelpOpensTheDocumentAsAProperFileUrl)
{
    std::string opened;
    // The opener is replaced so that the target is captured instead of launched.
    SetShellOpener([&](const std::string& target) {
        opened = target;
        return true;
    });
    // The space and the '#' in the folder must be percent-encoded as %20 and %23 in the file URL.
    SetApplicationFolder("/opt/my tools/#1/");
    Form1->ReadMe1->Click();
    EXPECT_EQ(opened, "file:///opt/my%20tools/%231/readme.pdf");
}

TEST_F(BrandingTest, HelpThatCannotOpenTheManualSaysSoAndWhatToInstall)
{
    // The desktop's own opener, with PATH on a folder that holds no xdg-open, then one that finds
    // no application (status 3), then one that opens.
    const std::filesystem::path bin = Folder() / "path";
    std::filesystem::create_directories(bin);
    // The destructor restores PATH even when an ASSERT leaves the test early.
    struct RestorePath {
        std::string value = std::getenv("PATH") ? std::getenv("PATH") : "";
        ~RestorePath() { ::setenv("PATH", value.c_str(), 1); }
    } restorePath;
    ::setenv("PATH", bin.c_str(), 1);
    // Each call writes an xdg-open shell script with the given body into the PATH folder and makes
    // it executable by its owner.
    auto fakeOpener = [&](const std::string& body) {
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    };
    Form1->Show();
    QApplication::setActiveWindow(Form1->Widget());
    // Only message boxes captioned "Help" count, from one F10 press made while Form1 is the active
    // window.
    auto pressF10 = [&] {
        Dialogs->Boxes.clear();
        QTest::keyClick(Form1->Widget(), Qt::Key_F10);
        std::vector<MessageBoxCall> help;
        for (const MessageBoxCall& b : Dialogs->Boxes)
            if (b.Caption == "Help") help.push_back(b);
        return help;
    };
    // The message is expected to show the manual's path inside double quotes.
    const std::string manual = "\"" + Folder().string() + "/readme.pdf\"";

    struct Case {
        const char* opener;   // nullptr: none on PATH
        const char* reason;
    } cases[] = {{nullptr, "xdg-open was not found"}, {"exit 3", "no application to open it was found"}};
    for (const Case& c : cases) {
        if (c.opener) fakeOpener(c.opener);
        const std::vector<MessageBoxCall> help = pressF10();
        ASSERT_EQ(help.size(), 1u) << c.reason;
        EXPECT_NE(help[0].Text.find("Cannot open the manual " + manual), std::string::npos) << help[0].Text;
        EXPECT_NE(help[0].Text.find(c.reason), std::string::npos) << help[0].Text;
        EXPECT_NE(help[0].Text.find("install xdg-utils and a PDF viewer"), std::string::npos) << help[0].Text;
        EXPECT_EQ(help[0].Flags, MB_OK | MB_ICONWARNING);
    }
    // An opener that exits with 0 succeeds, so F10 raises no Help box.
    fakeOpener("exit 0");
    EXPECT_TRUE(pressF10().empty());
}

TEST_F(BrandingTest, AboutShowsTheAboutWindowModally)
{
    // About opens exactly one modal window, and it is Form2.
    Form1->About1->Click();
    ASSERT_EQ(Dialogs->Modals.size(), 1u);
    EXPECT_EQ(Dialogs->Modals[0].FormName, "Form2");
}

} // namespace
