// "KVFile.ini" and the files of an earlier installer, and the checks on the paths they hold.
#include <functional>

#include <gtest/gtest.h>

#include "SetupSandbox.h"
#include "setup/rules/SetupState.h"
#include "setup/rules/SharedState.h"

namespace {

TEST(SharedStateTest, AFreshComputerReadsDefaultsAndEntriesComeAndGo)
{
    SetupSandbox box;
    EXPECT_EQ(SharedState::SetLanguage(), "0");
    EXPECT_EQ(SharedState::CheckVersion("Tool"), 0);
    EXPECT_EQ(SharedState::ClientPath("Tool"), "");
    EXPECT_EQ(SharedState::ChildrenId(), 0);
    EXPECT_FALSE(box.Exists("C:\\Windows\\KVFile.ini"));

    SharedState::WriteSetupProcessId(4321);
    ASSERT_TRUE(SharedState::WriteClientPath("Tool", "D:\\Apps;Tool"));
    ASSERT_TRUE(SharedState::WriteCheckVersion("Tool", 120));
    box.Write("C:\\Windows\\KVFile.ini", box.Read("C:\\Windows\\KVFile.ini") + "[UnInstallChilden]\r\nChildrenID=77\r\n");
    EXPECT_EQ(SharedState::ClientPath("tool"), "D:\\Apps;Tool");
    EXPECT_EQ(SharedState::ClientPath(""), "");
    EXPECT_EQ(SharedState::CheckVersion("TOOL"), 120);
    EXPECT_EQ(SharedState::ChildrenId(), 77);
    EXPECT_EQ(KvFile().ReadInteger("SetupInfo", "SetupProcessID", 0), 4321);

    // As under Windows a section stays when its last key goes; only the [SetupInfo] section that
    // the process id's write made goes with the id.
    SharedState::DeleteSetupProcessId();
    SharedState::DeleteChildrenId();
    SharedState::DeleteClientPath("Tool");
    EXPECT_EQ(box.Read("C:\\Windows\\KVFile.ini"), "[ClientPath]\r\n\r\n[Tool]\r\nCheckVersion=120\r\n"
                                                   "[UnInstallChilden]\r\n");
}

// The running installer's process id takes away what its write added: the file as it was when
// nothing else was written meanwhile, otherwise the key and the [SetupInfo] section it made, but
// never what another program put there or what was there before.
TEST(SharedStateTest, TheProcessIdTakesAwayWhatItsWriteAdded)
{
    struct Case {
        const char* what;
        const char* before;   // nullptr: no file
        std::function<void()> meanwhile;
        const char* after;    // nullptr: no file
    } cases[] = {
        {"no file, nothing else written", nullptr, [] {}, nullptr},
        {"a file in its own spelling, nothing else written", "; state\n[ClientPath]\nHost = C:\\Apps;Host", [] {},
         "; state\n[ClientPath]\nHost = C:\\Apps;Host"},
        {"no file, an installation recorded meanwhile", nullptr, [] { SharedState::WriteCheckVersion("Tool", 3); },
         "[Tool]\r\nCheckVersion=3\r\n"},
        {"no file, another entry put into the section meanwhile", nullptr,
         [] { KvFile().WriteString("SetupInfo", "Other", "1"); }, "[SetupInfo]\r\nOther=1\r\n"},
        {"the section there before, an installation recorded meanwhile", "[SetupInfo]\r\nSetupProcessID=99\r\n",
         [] { SharedState::WriteCheckVersion("Tool", 3); }, "[SetupInfo]\r\n\r\n[Tool]\r\nCheckVersion=3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupSandbox box;
        if (c.before) box.Write("C:\\Windows\\KVFile.ini", c.before);
        SharedState::WriteSetupProcessId(4321);
        EXPECT_EQ(KvFile().ReadInteger("SetupInfo", "SetupProcessID", 0), 4321);
        c.meanwhile();
        SharedState::DeleteSetupProcessId();
        if (c.after) EXPECT_EQ(box.Read("C:\\Windows\\KVFile.ini"), c.after);
        else EXPECT_FALSE(box.Exists("C:\\Windows\\KVFile.ini"));
    }
}

TEST(SharedStateTest, RecordedFoldersMustBeAbsoluteAndStayInTheSandbox)
{
    SetupSandbox box;
    struct Case {
        const char* record;
        const char* folder;   // nullptr: refused
    } cases[] = {
        {"D:\\Apps;Tool", "D:\\Apps\\Tool"},
        {"C:\\;Vendor\\Tool", "C:\\Vendor\\Tool"},
        {"C:\\Program Files\\Tool", "C:\\Program Files\\Tool"},   // no ";": the value itself
        {"C:\\Apps;..\\..\\Windows", nullptr},
        {"C:\\Apps\\..\\Windows;Tool", nullptr},
        {"C:\\Apps;C:\\Windows", nullptr},
        {"C:\\Apps;\\Windows", nullptr},
        {"Apps;Tool", nullptr},
        {"\\\\server\\share;Tool", nullptr},
        {"C:\\Apps;Tool;More", nullptr},
        {"", nullptr},
        {"0", nullptr},
    };
    for (const auto& c : cases) {
        std::string error;
        auto folder = SharedState::ClientPathFolder(c.record, &error);
        if (c.folder) {
            ASSERT_TRUE(folder) << c.record << ": " << error;
            EXPECT_EQ(*folder, c.folder);
        } else {
            EXPECT_FALSE(folder) << c.record;
            EXPECT_NE(error, "") << c.record;
        }
    }
    std::filesystem::create_directory_symlink(box.Outside(), box.Host("C:\\Linked"));
    EXPECT_FALSE(SharedState::ClientPathFolder("C:\\;Linked"));
}

TEST(SharedStateTest, TheEarlierInstallersFiles)
{
    SetupSandbox box;
    box.Write("C:\\Windows\\KV.ini", "[Info_Install]\nController=D:\\Old\\Calivo\n"
                                     "[Info_Uninstall]\nController=D:\\Old\\Calivo\\UnInstall.exe\n");
    box.Write("C:\\Windows\\Set_Calivo.ini", "[Info_Install]\nDeskTopShortcut=C:\\Users\\User\\Desktop\\Calivo\n"
                                             "ProgShortcut=C:\\P\\Calivo\nProgramFolder=Calivo Tools\n");
    EXPECT_EQ(SharedState::OldInstallFolder(), "D:\\Old\\Calivo");
    EXPECT_EQ(SharedState::OldUninstallCommand(), "D:\\Old\\Calivo\\UnInstall.exe");
    SharedState::DeleteOldUninstallCommand();
    EXPECT_EQ(SharedState::OldUninstallCommand(), "");
    EXPECT_EQ(SharedState::OldInstallFolder(), "D:\\Old\\Calivo");

    SharedState::OldShortcutFolders f = SharedState::ReadOldShortcutFolders("Calivo");
    EXPECT_EQ(f.Desktop, "C:\\Users\\User\\Desktop\\Calivo");
    EXPECT_EQ(f.Programs, "C:\\P\\Calivo");
    EXPECT_EQ(f.ProgramFolder, "Calivo Tools");
    // A title from another file cannot name a file elsewhere.
    box.Write("C:\\Set_x.ini", "[Info_Install]\nProgramFolder=evil\n");
    EXPECT_EQ(SharedState::ReadOldShortcutFolders("..\\..\\x").ProgramFolder, "");
}

} // namespace
