// The language dialog as a real form under the offscreen platform.
#include <filesystem>

#include <QWidget>
#include <gtest/gtest.h>

#include "../SetupSandbox.h"
#include "setup/SelectLanguage.h"
#include "setup/rules/Languages.h"
#include "setup/rules/SetupState.h"
#include "setup/rules/SharedState.h"

namespace {

TEST(SelectLanguageTest, OffersThePackagesLanguagesAndStoresTheChoice)
{
    SetupSandbox box;
    box.Write("D:\\SetupInfo\\Product.ini", "[Product]\nPackageName=ToolPack\n[ToolPack]\nSetupTitle=Tool\n");
    box.Write("D:\\SetupInfo\\Tool_Setup.ini", "[LanguageList]\n1=English;0\n2=German;1\n3=French;1\n");
    std::filesystem::create_directories(box.Host("D:\\SetupInfo\\SetupLanguage"));
    SetSystemLocaleId(0x0407);

    TfrmSelectLanguage dialog(nullptr);
    EXPECT_EQ(dialog.Caption, "Installer Language");
    EXPECT_EQ(dialog.ComboBox1->Items.Items(), (std::vector<std::string>{"English"}));
    dialog.UseInstallerFolder = true;
    dialog.FormShow(&dialog);
    EXPECT_EQ(LanguageFolder, "D:\\SetupInfo\\SetupLanguage");
    EXPECT_EQ(dialog.ComboBox1->Items.Items(), (std::vector<std::string>{"German", "French"}));
    EXPECT_EQ(dialog.ComboBox1->ItemIndex, 0);

    dialog.ComboBox1->UserSelect(1);
    dialog.BitBtn1->Click();
    EXPECT_EQ(dialog.ModalResult, mrOk);
    EXPECT_EQ(SharedState::SetLanguage(), "French");
    EXPECT_EQ(box.Registry.QueryValue(RegRoot::LocalMachine, "SOFTWARE\\Glyphwork", "MultiLanguage")->Number(), 5u);
    SetSystemLocaleId(std::nullopt);
}

TEST(SelectLanguageTest, WithoutALanguageFolderOnlyEnglishAndTheStateFileStaysUntouched)
{
    SetupSandbox box;
    box.Write("C:\\Windows\\KVFile.ini", "[General]\nSetLanguage=German\n");
    TfrmSelectLanguage dialog(nullptr);
    dialog.UseInstallerFolder = true;
    dialog.FormShow(&dialog);
    EXPECT_EQ(dialog.ComboBox1->Items.Items(), (std::vector<std::string>{"English"}));
    EXPECT_EQ(dialog.ComboBox1->ItemIndex, 0);
    dialog.BitBtn1->Click();
    EXPECT_EQ(SharedState::SetLanguage(), "German");
    EXPECT_EQ(box.Registry.QueryValue(RegRoot::CurrentUser, "SOFTWARE\\Glyphwork", "MultiLanguage")->Number(), 0u);

    dialog.BitBtn2->Click();
    EXPECT_EQ(dialog.ModalResult, mrCancel);
}

TEST(SelectLanguageTest, BuiltAsDesignedWithItsPictureAndAboveOtherWindows)
{
    SetupSandbox box;
    TfrmSelectLanguage dialog(nullptr);
    dialog.UseInstallerFolder = true;
    dialog.Show();
    EXPECT_EQ(dialog.ClientWidth, 340);
    EXPECT_EQ(dialog.ClientHeight, 129);
    EXPECT_EQ(dialog.Widget()->height(), 129);   // no menu: the window is its client area
    EXPECT_TRUE(dialog.FormStyle == TFormStyle::fsStayOnTop);
    EXPECT_TRUE(dialog.Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(dialog.Image1->Picture.Width(), 32);
    EXPECT_EQ(dialog.Image1->Picture.Height(), 32);
    EXPECT_EQ(dialog.Image1->Left, 32);
    EXPECT_EQ(dialog.Image1->Top, 16);
    for (TControl* c : std::initializer_list<TControl*>{dialog.Image1, dialog.Label1, dialog.ComboBox1, dialog.BitBtn1, dialog.BitBtn2}) {
        EXPECT_LE(c->Left + c->Width, 340) << std::string(c->Name);
        EXPECT_LE(c->Top + c->Height, 129) << std::string(c->Name);
    }
    dialog.Close();
}

} // namespace
