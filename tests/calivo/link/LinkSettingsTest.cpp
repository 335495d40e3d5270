// Link start-up, "Bank.cfg" and the link settings window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "calivo/Unit1.h"
#include "calivo/Unit4.h"
#include "commserver/CommServerR.h"
#include "commserver/SettingsPanel.h"
#include "tests/support/FullDisk.h"
#include "tests/support/ProgramFixture.h"

namespace {

std::string ReadFileAt(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class LinkSettingsTest : public ProgramFixture {
protected:
    std::vector<uint8_t> FirstConfigure() const
    {
        auto calls = Fake->CallsOf("Configure");
        return calls.empty() ? std::vector<uint8_t>{} : calls.front().Bytes;
    }
    // Opens the settings window and closes it the way given.
    void OpenAndClose(bool withButton)
    {
        Dialogs->OnModal("Form4", [withButton](TForm& f) {
            auto& form4 = static_cast<TForm4&>(f);
            if (withButton) form4.Button1->Click();
            else form4.CloseBoxPressed();
        });
        Form1->Setup1Click(Form1);
    }
    // The program with the real register server, its line on a pseudo-terminal that nothing
    // answers: the window docks the server's own panel.
    void StartWithTheRealServer()
    {
        Link = std::make_unique<PtyLink>();
        std::ofstream(ApplicationFile("CommServer.ini"), std::ios::binary)
            << "[Modbus_RS232]\r\nDevice=" << Link->EndA() << "\r\n";
        UseFakeServer = false;
        StartProgram();
        Clock.reset();   // the server's time-outs are real
    }
    // Shows the main window; its scan (of address 1) finds nothing on the silent line.
    void ShowTheMainWindow()
    {
        AnswerTheScan(1, 1);
        Form1->Show();
        ASSERT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{"Error: Read failed. Please try again. !"});
        Dialogs->Boxes.clear();
    }
    static CommServerR& Server() { return dynamic_cast<CommServerR&>(*Form1->ServerInterface.get()); }
    // The control that has the keyboard, by its name, else its hint (the panel's lists), else its
    // caption.
    static std::string Keyboard() { return Label(ControlOfWidget(QApplication::focusWidget())); }
    static std::string Label(const TControl* c)
    {
        if (!c) return "(none)";
        if (!std::string(c->Name).empty()) return c->Name;
        if (!std::string(c->Hint).empty()) return c->Hint;
        auto* button = dynamic_cast<const TButton*>(c);
        return button ? std::string(button->Caption) : "(unnamed)";
    }
    static void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_NE(QApplication::focusWidget(), nullptr) << "no widget has the keyboard";
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    }
    // Opens the settings window by its key in the main window; `play` is the user in it, who
    // closes it.
    void OpenByF9(const std::function<void(TForm4&)>& play)
    {
        bool shown = false;
        Dialogs->OnModal("Form4", [&](TForm& f) {
            shown = true;
            ASSERT_TRUE(QTest::qWaitForWindowActive(f.Widget()));
            play(static_cast<TForm4&>(f));
            EXPECT_TRUE(f.ModalFinished()) << "the user closed the window";
        });
        Form1->Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
        Press(Qt::Key_F9);
        EXPECT_TRUE(shown);
    }
    static std::string Bytes(int n, int seed)
    {
        std::string s(static_cast<size_t>(n), '\0');
        for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = static_cast<char>((i * 7 + seed) & 0xFF);
        return s;
    }
};

TEST_F(LinkSettingsTest, StartUpCreatesInitialisesAndConfiguresTheServer)
{
    StartProgram();
    ASSERT_GE(Fake->Calls.size(), 2u);
    EXPECT_EQ(Fake->Calls[0].Op, "Init");
    EXPECT_EQ(Fake->Calls[1].Op, "Configure");
    // Without "Bank.cfg" the defaults go out as an 11-element array.
    EXPECT_EQ(FirstConfigure(), (std::vector<uint8_t>{0, 3, 0, 2, 3, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(std::filesystem::exists(Folder() / "Bank.cfg"));
}

TEST_F(LinkSettingsTest, OnlyTheFirstTenBytesOfBankCfgGoToTheServer)
{
    for (int size : {4, 1000, 1500}) {
        WriteFile("Bank.cfg", Bytes(size, 1));
        Fake->Calls.clear();
        StartProgram();
        std::vector<uint8_t> expected(11, 0);
        for (int i = 0; i < 10 && i < size; ++i) expected[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 7 + 1) & 0xFF);
        EXPECT_EQ(FirstConfigure(), expected) << size;
        Application->DestroyForms();
    }
}

TEST_F(LinkSettingsTest, ClosingTheWindowAppliesAndSavesWhateverWayItCloses)
{
    WriteFile("Bank.cfg", Bytes(1500, 1));
    StartProgram();
    for (bool withButton : {true, false}) {
        Fake->Calls.clear();
        std::vector<uint8_t> edited = {9, 4, 2, 1, 3, 1, 0, 0, 0, 0, 0};
        Fake->QueriedConfig = edited;
        OpenAndClose(withButton);
        std::vector<std::string> ops;
        for (const auto& c : Fake->Calls) ops.push_back(c.Op);
        EXPECT_EQ(ops, (std::vector<std::string>{"Prepare", "Create", "Commit", "Query", "Configure", "Close"}));
        EXPECT_EQ(Fake->CallsOf("Configure").back().Bytes, edited);
        std::string saved = ReadFile("Bank.cfg");
        ASSERT_EQ(saved.size(), 1500u);   // not truncated: bytes past the first 1000 stay
        std::string expected = Bytes(1500, 1);
        for (int i = 0; i < 10; ++i) expected[static_cast<size_t>(i)] = static_cast<char>(edited[static_cast<size_t>(i)]);
        EXPECT_EQ(saved, expected);
        EXPECT_EQ(Form1->SettingsWindowHandle, nullptr);
    }
    EXPECT_EQ(Fake->PanelsCreated, 2);   // every opening asks for a new panel
}

TEST_F(LinkSettingsTest, AMissingFileIsCreatedWithExactly1000Bytes)
{
    StartProgram();
    Fake->QueriedConfig = {0, 5, 0, 2, 3, 0, 0, 0, 0, 0, 0};
    OpenAndClose(true);
    std::string saved = ReadFile("Bank.cfg");
    ASSERT_EQ(saved.size(), 1000u);
    EXPECT_EQ(saved[1], 5);
    EXPECT_EQ(saved.substr(10), std::string(990, '\0'));
}

TEST_F(LinkSettingsTest, SettingsThatCannotBeSavedKeepTheOldFilesAndTheUserIsTold)
{
    FullDisk disk;
    const std::filesystem::path bank = std::filesystem::path(disk.Folder()) / "Bank.cfg";
    const std::string before = Bytes(1500, 1);
    std::ofstream(bank, std::ios::binary) << before;
    SetApplicationFolder(disk.Folder());
    StartProgram();
    Fake->QueriedConfig = {0, 7, 0, 2, 3, 0, 0, 0, 0, 0, 0};
    Fake->CommitResult = E_FAIL;
    Fake->ErrorText = "The serial device setting was not saved: cannot write CommServer.ini (No space left on device)";
    disk.Fill();
    OpenAndClose(true);
    disk.Free();

    auto contents = [&] {
        std::ifstream in(bank, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(contents(), before) << disk.Kind();
    ASSERT_EQ(Dialogs->Boxes.size(), 2u);
    EXPECT_EQ(Dialogs->Boxes[0].Text, Fake->ErrorText);
    EXPECT_EQ(Dialogs->Boxes[1].Text.rfind("The link settings were not saved: cannot write " + bank.string() + " (", 0), 0u)
        << Dialogs->Boxes[1].Text;
    for (const auto& box : Dialogs->Boxes) EXPECT_EQ(box.Caption, "Error");
    // The run goes on with the new configuration, and the next close saves it.
    EXPECT_EQ(Form1->LinkConfigBlock[1], 7);
    Fake->CommitResult = S_OK;
    OpenAndClose(true);
    std::string expected = before;
    for (int i = 0; i < 10; ++i) expected[static_cast<size_t>(i)] = static_cast<char>(Fake->QueriedConfig[static_cast<size_t>(i)]);
    EXPECT_EQ(contents(), expected);
    EXPECT_EQ(Dialogs->Boxes.size(), 2u);
}

// The window opened again has the keyboard where it was when it closed, in the server's panel
// too (a new one at every opening): on the device field, on Refresh after pressing it, on the
// baud list, on the last list, or on Save and Exit.
TEST_F(LinkSettingsTest, OpenedAgainTheKeyboardIsWhereItWasWhenTheWindowClosed)
{
    StartWithTheRealServer();
    ShowTheMainWindow();
    using Place = TControl* (*)(TForm4&);
    const struct {
        const char* what;
        int tabs;   // from Save and Exit; negative: Shift+Tab
        Place control;
        Qt::Key press;   // pressed there before the close
    } cases[] = {
        {"the device field", 1, [](TForm4&) -> TControl* { return Server().Panel()->DeviceBox; }, Qt::Key_unknown},
        {"Refresh", 2, [](TForm4&) -> TControl* { return Server().Panel()->RefreshButton; }, Qt::Key_Space},
        {"the baud list", 3, [](TForm4&) -> TControl* { return Server().Panel()->BaudBox; }, Qt::Key_unknown},
        {"the RS-485 list", -1, [](TForm4&) -> TControl* { return Server().Panel()->Rs485Box; }, Qt::Key_unknown},
        {"Save and Exit", 0, [](TForm4& f) -> TControl* { return f.Button1; }, Qt::Key_unknown},
    };
    for (const auto& c : cases) {
        auto expected = [&](TForm4& f) { return Label(c.control(f)); };
        OpenByF9([&](TForm4& f) {
            f.Button1->SetFocus();
            for (int i = 0; i < std::abs(c.tabs); ++i)
                Press(c.tabs > 0 ? Qt::Key_Tab : Qt::Key_Backtab, c.tabs > 0 ? Qt::NoModifier : Qt::ShiftModifier);
            if (c.press != Qt::Key_unknown) Press(c.press);
            ASSERT_EQ(Keyboard(), expected(f)) << c.what;
            Press(Qt::Key_F4, Qt::AltModifier);
        });
        OpenByF9([&](TForm4& f) {
            EXPECT_EQ(Keyboard(), expected(f)) << c.what << ", opened again";
            // As after a Tab there, the field's whole text is selected: typing replaces it.
            if (auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget()); box && box->lineEdit()) {
                EXPECT_EQ(box->lineEdit()->selectedText().toStdString(), box->currentText().toStdString()) << c.what;
            }
            Press(Qt::Key_F4, Qt::AltModifier);
        });
    }
    EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{});
}

// A save that fails (a full disk: both boxes, the old files kept) leaves the link running with
// what the window showed, for the rest of the run: opened again, the window shows that, with the
// keyboard where it was, while the files still hold the old settings.
TEST_F(LinkSettingsTest, OpenedAfterAFailedSaveTheWindowShowsTheSettingsTheLinkRunsWith)
{
    FullDisk disk;
    SetApplicationFolder(disk.Folder());
    std::string bank(1000, '\0');
    bank.replace(0, 6, std::string("\0\3\0\2\3\0", 6));   // 9600 baud
    std::ofstream(ApplicationFile("Bank.cfg"), std::ios::binary) << bank;
    StartWithTheRealServer();
    const std::string ini = ReadFileAt(ApplicationFile("CommServer.ini"));
    ShowTheMainWindow();
    OpenByF9([&](TForm4&) {
        for (int i = 0; i < 3; ++i) Press(Qt::Key_Tab);
        ASSERT_EQ(Keyboard(), "Baud rate");
        Press(Qt::Key_Down);
        ASSERT_EQ(std::string(Server().Panel()->BaudBox->Text), "19200");
        disk.Fill();
        Press(Qt::Key_F4, Qt::AltModifier);
    });
    disk.Free();
    ASSERT_EQ(Dialogs->Boxes.size(), 2u) << disk.Kind();
    EXPECT_EQ(ReadFileAt(ApplicationFile("Bank.cfg")), bank);
    EXPECT_EQ(ReadFileAt(ApplicationFile("CommServer.ini")), ini);
    EXPECT_EQ(Server().Settings().baud, 19200) << "the link runs with what the window showed";
    EXPECT_EQ(Form1->LinkConfigBlock[1], 4);

    OpenByF9([&](TForm4&) {
        EXPECT_EQ(std::string(Server().Panel()->BaudBox->Text), "19200");
        EXPECT_EQ(std::string(Server().Panel()->DeviceBox->Text), Link->EndA());
        EXPECT_EQ(Keyboard(), "Baud rate") << "opened again";
        Press(Qt::Key_F4, Qt::AltModifier);
    });
    // Saved this time: the files hold what the window showed.
    EXPECT_EQ(ReadFileAt(ApplicationFile("Bank.cfg"))[1], 4);
    EXPECT_EQ(Dialogs->Boxes.size(), 2u);
}

TEST_F(LinkSettingsTest, AnAnswerWithoutAnArrayIsNotSentAndLeavesTheBlock)
{
    WriteFile("Bank.cfg", Bytes(1000, 3));
    StartProgram();
    Fake->Calls.clear();
    Fake->QueriedConfig.clear();   // no array
    OpenAndClose(true);
    EXPECT_TRUE(Fake->CallsOf("Configure").empty());
    EXPECT_EQ(ReadFile("Bank.cfg"), Bytes(1000, 3));
}

TEST_F(LinkSettingsTest, TheServersPanelIsDockedInThePanelWhileTheWindowIsOpen)
{
    StartProgram();
    auto* panel = new TPanel(Form1, nullptr);   // stands for the server's own panel
    Fake->PanelToHandOut = panel;
    bool dockedWhileOpen = false;
    Dialogs->OnModal("Form4", [&](TForm& f) {
        auto& form4 = static_cast<TForm4&>(f);
        dockedWhileOpen = panel->Parent() == form4.Panel1 && panel->Visible && panel->Top == 5 &&
                          panel->Width == 290 && panel->Height == 320 &&
                          panel->Left == form4.Panel1->ClientWidth() / 2 - 130;
        form4.Button1->Click();
    });
    Form1->Setup1Click(Form1);
    EXPECT_TRUE(dockedWhileOpen);
    EXPECT_EQ(panel->Parent(), nullptr);
    EXPECT_FALSE(panel->Visible);
}

TEST_F(LinkSettingsTest, AServerThatCannotBeCreatedIsReportedOnceAndAnswersNothing)
{
    Installer.reset();
    SetCommServerFactory([](int, ICommServerR**) { return E_FAIL; });
    StartProgram();
    SetCommServerFactory({});
    ASSERT_EQ(Dialogs->Boxes.size(), 1u);
    EXPECT_EQ(Dialogs->Boxes[0].Caption, "Error");
    Variant answer;
    Form1->ServerInterface->ReadRegisters("", 1, 6, 0, 1, 3, 1000, 1, &answer, 1);
    EXPECT_EQ(VarArrayHighBound(answer), 0);
    int status = 7;
    Form1->ServerInterface->WriteRegisters("", 1, 6, 0, 1, 1000, VarArrayCreateBytes(0, 2), 1, &status, 1, 16);
    EXPECT_EQ(status, 0);
}

TEST_F(LinkSettingsTest, ADeviceThatCannotBeOpenedIsReportedWithItsReason)
{
    Fake->ConfigureResult = E_FAIL;
    Fake->ErrorText = "Cannot open serial device /dev/ttyUSB9: No such file or directory";
    StartProgram();
    ASSERT_EQ(Dialogs->Boxes.size(), 1u);
    EXPECT_EQ(Dialogs->Boxes[0].Text, Fake->ErrorText);
}

} // namespace
