// Setup as a process under the offscreen platform, on a sandbox root and a package folder on
// disk: the interactive wizard played by a scripted user (the walker), the unattended install of
// a launcher (Setup itself, no user), an older version removed through its own uninstaller (the
// stand-in uninstaller, installed by the first run), a newer version refused, hostile state files
// refused and the start without administrator rights.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "../PackageFixture.h"
#include "../SetupSandbox.h"
#include "harness/ChildProcess.h"
#include "platform/vcl/IniFiles.h"
#include "platform/win/LauncherChannel.h"
#include "platform/win/SandboxRoot.h"
#include "tests/support/FullDisk.h"

namespace fs = std::filesystem;

namespace {

class SetupProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        base_ = harness::MakeTempFolder("calivo-setup-run");
        root_ = base_ / "root";
        package_ = base_ / "package";
        MakePackage(20, "v20");
        ::setenv("CALIVO_SETUP_ADMIN", "1", 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    void TearDown() override
    {
        for (const char* v : {"CALIVO_SETUP_ADMIN", "CALIVO_WALK_ANSWERS", "CALIVO_WALK_CANCEL", "CALIVO_WALK_LANGUAGE", "CALIVO_WALK_KEYS"}) ::unsetenv(v);
        std::error_code ec;
        fs::remove_all(base_, ec);
    }

    // The package "Tool": a program, a read-me and its uninstaller (the stand-in), or the lists given.
    static constexpr const char* kToolLists = "[SourcePath]\n1=Default;\n[CopyPath]\n1=Dest_Path;\n"
                                              "[FileCopyList]\n1=Tool.exe;1;1\n2=UnInstall.exe;1;1\n3=Readme.txt;1;1\n";
    void MakePackage(int checkVersion, const std::string& programText, const std::string& lists = kToolLists,
                     const std::string& setupTitle = "Tool", const std::string& productTitle = "Tool")
    {
        fs::create_directories(package_ / "SetupInfo");
        WriteHostFile(package_ / "SetupInfo" / "Product.ini",
                      "[Product]\nCompany=Calivo Ltd\nShortCompany=CLV\nPackageName=ToolPack\n"
                      "[ToolPack]\nSetupTitle=" + setupTitle + "\nVersion=2.0\n[Version]\nCheckVersion=" + std::to_string(checkVersion) + "\n");
        WriteHostFile(package_ / "SetupInfo" / (setupTitle + "_Setup.ini"),
                      "[Software]\nCategory=" + productTitle + "\n" + lists);
        WriteHostFile(package_ / "Tool.exe", programText);
        WriteHostFile(package_ / "Readme.txt", "read me");
        fs::copy_file(FAKE_UNINSTALLER, package_ / "UnInstall.exe", fs::copy_options::overwrite_existing);
        fs::permissions(package_ / "UnInstall.exe", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                       fs::perms::others_read | fs::perms::others_exec);
    }
    std::string Run(const char* program, const std::vector<std::string>& args, int* code)
    {
        std::vector<std::string> argv{program, "--root=" + root_.string(), "--package=" + package_.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return harness::RunAndCapture(argv, code, std::chrono::seconds(60));
    }
    fs::path C(const std::string& rel) const { return root_ / "C" / rel; }
    std::string Kv(const std::string& section, const std::string& key) const
    {
        return TIniFile((root_ / "C/Windows/KVFile.ini").string()).ReadString(section, key, "");
    }
    void SeedKv(const std::string& text) const
    {
        fs::create_directories(root_ / "C/Windows");
        WriteHostFile(root_ / "C/Windows/KVFile.ini", text);
    }
    std::string ProcessLog() const { return ReadHostFile(root_ / "process.log"); }
    // An unattended install into C:\Apps, the base folder a launcher names.
    std::string RunUnattended(int* code)
    {
        if (!fs::exists(root_ / "C/Windows/KVFile.ini")) SeedKv("[ClientPath]\nHost=C:\\Apps;Host\n");
        fs::create_directories(C("Apps"));
        WriteHostFile(package_ / "SetupWizard.ini", "[Parent Path]\n3=Host\n");
        return Run(SETUP_WALKER, {"1234", "3", "1"}, code);
    }
    static void MakeScript(const fs::path& path)
    {
        WriteHostFile(path, "#!/bin/sh\nexit 0\n");
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }

    fs::path base_, root_, package_;
};

// What a user who goes through every page sees, from the language dialog to the end.
constexpr const char* kWholeWalk = "MODAL frmSelectLanguage\nPAGE frmPrepareForm\nPAGE frmWelcomeForm\nPAGE frmLicenseForm\n"
                                   "PAGE frmSelectFolderForm\nPAGE frmShortCutForm\nPAGE frmCopyForm\nPAGE frmFinishForm\nEXIT 0\n";

TEST_F(SetupProcess, InteractiveInstallWalkedByAUser)
{
    int code = -1;
    std::string out = Run(SETUP_WALKER, {}, &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(out, kWholeWalk);
    EXPECT_EQ(ReadHostFile(C("Program Files/Tool/Tool.exe")), "v20");
    EXPECT_TRUE(fs::exists(C("Program Files/Tool/UnInstall.exe")));
    EXPECT_EQ(Kv("ClientPath", "Tool"), "C:\\Program Files;Tool");
    EXPECT_EQ(Kv("Tool", "CheckVersion"), "20");
    EXPECT_EQ(Kv("SetupInfo", "SetupProcessID"), "");
    TIniFile record(C("Program Files/Tool/Setup.ini").string());
    EXPECT_EQ(record.ReadString("ClientPath", "Path", ""), "C:\\Program Files\\Tool");
    EXPECT_EQ(record.ReadSectionValues("FileCopyList"),
              (std::vector<std::pair<std::string, std::string>>{{"1", "Tool.exe;1;1"}, {"2", "Readme.txt;1;1"}}));
    // The state file keeps its rights: nothing is run to open it to every user.
    EXPECT_EQ(fs::status(C("Windows/KVFile.ini")).permissions() & fs::perms::others_write, fs::perms::none);
    EXPECT_EQ(ProcessLog().find("cacls"), std::string::npos);
}

// The same walk by keyboard alone: Enter in the language dialog clicks its OK (the keyboard is on
// its list), the licence is accepted with the arrow keys, and Tab and Enter press Next; Escape in
// the language dialog ends the installer before its window.
TEST_F(SetupProcess, TheWizardWalkedByKeyboardAlone)
{
    ::setenv("CALIVO_WALK_KEYS", "1", 1);
    int code = -1;
    std::string out = Run(SETUP_WALKER, {}, &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(out, kWholeWalk);
    EXPECT_EQ(ReadHostFile(C("Program Files/Tool/Tool.exe")), "v20");

    fs::remove_all(root_);
    ::setenv("CALIVO_WALK_LANGUAGE", "cancel", 1);
    out = Run(SETUP_WALKER, {}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "MODAL frmSelectLanguage\nEXIT 0\n");
    EXPECT_FALSE(fs::exists(C("Windows/KVFile.ini")));
    ::unsetenv("CALIVO_WALK_KEYS");
}

TEST_F(SetupProcess, UnattendedInstallThenAnOlderVersionRemoved)
{
    // The launcher names base folder C:\Apps through its wizard INI and KVFile.ini.
    SeedKv("[ClientPath]\nHost=C:\\Apps;Host\n");
    fs::create_directories(C("Apps"));
    WriteHostFile(package_ / "SetupWizard.ini", "[Parent Path]\n3=Host\n");
    fs::create_directories(root_ / "run");
    LauncherListener launcher(root_ / "run", 1234);
    ASSERT_TRUE(launcher.Ok());
    int code = -1;
    std::string out = Run(SETUP_PROGRAM, {"1234", "3", "1"}, &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(ReadHostFile(C("Apps/Tool/Tool.exe")), "v20");
    EXPECT_EQ(Kv("ClientPath", "Tool"), "C:\\Apps;Tool");
    EXPECT_FALSE(launcher.Receive(100)) << "success posts nothing";

    // A newer package: the installed stand-in uninstaller removes version 20 first.
    MakePackage(21, "v21");
    WriteHostFile(C("Apps/Tool/Old.dat"), "left by version 20");
    ::setenv("CALIVO_FAKE_UNINSTALL", "slow", 1);
    out = Run(SETUP_PROGRAM, {"1234", "3", "1"}, &code);
    ::unsetenv("CALIVO_FAKE_UNINSTALL");
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(ReadHostFile(C("uninstall.log")), "UnInstall.exe\n");
    EXPECT_NE(ProcessLog().find("C:\\Apps\\Tool\\UnInstall.exe\tstarted"), std::string::npos) << ProcessLog();
    EXPECT_FALSE(fs::exists(C("Apps/Tool/Old.dat")));
    EXPECT_EQ(ReadHostFile(C("Apps/Tool/Tool.exe")), "v21");
    EXPECT_EQ(Kv("Tool", "CheckVersion"), "21");
    EXPECT_EQ(Kv("ClientPath", "Tool"), "C:\\Apps;Tool");
    EXPECT_FALSE(launcher.Receive(100));
}

// On an upgrade the shared DLL, the server and the assembly in the system folder are still there
// (the uninstaller removes only the product folder) and are not copied again; they are registered
// and recorded all the same, so the new record lets the uninstaller unregister them.
TEST_F(SetupProcess, AnUpgradeRegistersTheComponentsItFindsInPlace)
{
    const std::string lists = "[SourcePath]\n1=Default;\n[CopyPath]\n1=Dest_Path;\n2=Sys_Path;\n"
                              "[FileCopyList]\n1=Tool.exe;1;1\n2=UnInstall.exe;1;1\n3=Shared.dll;2;1\n"
                              "4=ToolServer.exe;2;1\n5=RegAsm.exe;2;1\n6=Net.dll;2;1\n"
                              "[DllRegistryList]\n1=Shared.dll;2\n[ProgramRegistryList]\n1=ToolServer.exe;2\n"
                              "[AsmRegisterList]\n1=Net.dll;2\n";
    auto makeVersion = [&](int version) {
        MakePackage(version, "v" + std::to_string(version), lists);
        WriteHostFile(package_ / "Shared.dll", "dll v" + std::to_string(version));
        WriteHostFile(package_ / "Net.dll", "assembly");
        MakeScript(package_ / "ToolServer.exe");
        MakeScript(package_ / "RegAsm.exe");
    };
    makeVersion(20);
    int code = -1;
    std::string out = RunUnattended(&code);
    EXPECT_EQ(out, "PAGE frmCopyForm\nEXIT 0\n");
    fs::remove(root_ / "process.log");

    makeVersion(21);
    out = RunUnattended(&code);
    EXPECT_EQ(out, "PAGE frmCopyForm\nEXIT 0\n");   // no "Unable to register"
    EXPECT_EQ(ReadHostFile(C("uninstall.log")), "UnInstall.exe\n");
    EXPECT_EQ(ReadHostFile(C("Apps/Tool/Tool.exe")), "v21");
    EXPECT_EQ(ReadHostFile(C("Windows/System32/Shared.dll")), "dll v20");   // found in place, kept
    std::string log = ProcessLog();
    for (const char* line : {"Regsvr32 /s C:\\Windows\\System32\\Shared.dll\t",
                             "C:\\Windows\\System32\\ToolServer.exe /RegServer\tstarted\n",
                             "C:\\Windows\\System32\\RegAsm.exe C:\\Windows\\System32\\Net.dll\tstarted\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    TIniFile record(C("Apps/Tool/Setup.ini").string());
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(record.ReadSectionValues("DllRegistryList"), (Entries{{"1", "Shared.dll;2"}}));
    EXPECT_EQ(record.ReadSectionValues("ProgramRegistryList"), (Entries{{"1", "ToolServer.exe;2"}}));
    EXPECT_EQ(record.ReadSectionValues("AsmRegisterList"), (Entries{{"1", "Net.dll;2"}}));
    EXPECT_EQ(Kv("Tool", "CheckVersion"), "21");
}

// A refused package is checked before anything is recorded: no product folder, no record, no
// [ClientPath] entry and no version, so an older package installs afterwards. Refused: entries
// that climb out of the destination, and links in the package's sources that lead out of it.
TEST_F(SetupProcess, ARefusedPackageLeavesNothingAndAnOlderOneInstallsAfterwards)
{
    const std::string lists = "[SourcePath]\n1=Default;\n2=Files;\n3=Data;\n[CopyPath]\n1=Dest_Path;\n"
                              "[FileCopyList]\n1=Tool.exe;1;1\n2=UnInstall.exe;1;1\n3=Readme.txt;1;1\n";
    const fs::path outside = base_ / "outside";
    struct Case {
        const char* entry;
        std::function<void()> arrange;
        const char* reason;
    } cases[] = {
        {"4=..\\..\\Windows\\evil.dll;1;1\n", [] {},
         "\"..\\..\\Windows\\evil.dll\" is not a relative path inside the package"},
        {"4=app.exe;1;2\n",
         [&] {
             WriteHostFile(outside / "app.exe", "outside");
             fs::create_directories(package_ / "Files");
             fs::create_symlink(outside / "app.exe", package_ / "Files" / "app.exe");
         },
         "\"D:\\Files\\app.exe\" leads out of the package"},
        {"4=Docs;8;3\n",
         [&] {
             WriteHostFile(outside / "notes.txt", "outside");
             fs::create_directories(package_ / "Data" / "Docs");
             WriteHostFile(package_ / "Data" / "Docs" / "Manual.txt", "manual");
             fs::create_directory_symlink(outside, package_ / "Data" / "Docs" / "Shared");
         },
         "\"D:\\Data\\Docs\\Shared\" is a link, and links are not installed"},
    };
    for (const Case& c : cases) {
        for (const fs::path& folder : {root_, package_, outside}) fs::remove_all(folder);
        fs::create_directories(outside);
        fs::create_directories(root_ / "run");
        LauncherListener launcher(root_ / "run", 1234);
        ASSERT_TRUE(launcher.Ok());
        MakePackage(30, "v30", lists + c.entry);
        c.arrange();
        int code = -1;
        std::string out = RunUnattended(&code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(out, std::string("BOX Error|The package cannot be installed: [FileCopyList] 4: ") + c.reason + "\nEXIT 0\n");
        auto posted = launcher.Receive(2000);
        ASSERT_TRUE(posted) << c.entry;
        EXPECT_EQ(posted->WParam, 10u);
        EXPECT_FALSE(fs::exists(C("Apps/Tool"))) << c.entry;
        EXPECT_EQ(Kv("ClientPath", "Tool"), "") << c.entry;
        EXPECT_EQ(Kv("Tool", "CheckVersion"), "") << c.entry;
        EXPECT_EQ(Kv("SetupInfo", "SetupProcessID"), "");

        MakePackage(20, "v20");
        out = RunUnattended(&code);
        EXPECT_EQ(out, "PAGE frmCopyForm\nEXIT 0\n") << c.entry;
        EXPECT_EQ(ReadHostFile(C("Apps/Tool/Tool.exe")), "v20");
        EXPECT_EQ(Kv("ClientPath", "Tool"), "C:\\Apps;Tool");
        EXPECT_EQ(Kv("Tool", "CheckVersion"), "20");
        EXPECT_FALSE(launcher.Receive(100));
    }
}

// A refused package leaves the root exactly as the installer found it, whichever way the
// installer was started: the state file as it was, byte for byte (or still missing), and no
// registry file. Only the start itself adds something: the sandbox's folders when the root lacks
// them, and the language dialog's choice in the registry. Refused are entries that would reach
// out of the package or the destination, and titles that KVFile.ini could not hold as names (the
// setup title is a key of [ClientPath] and a section, the product title a section).
TEST_F(SetupProcess, ARefusedPackageLeavesTheRootAsItWasFound)
{
    const std::string lists = "[SourcePath]\n1=Default;\n[CopyPath]\n1=Dest_Path;\n"
                              "[FileCopyList]\n1=Tool.exe;1;1\n2=UnInstall.exe;1;1\n3=Readme.txt;1;1\n";
    const fs::path laidOut = base_ / "laid-out";
    ASSERT_TRUE(SandboxRoot(laidOut).CreateLayout());
    fs::create_directories(laidOut / "run");
    const std::string entryRefused = "The package cannot be installed: [FileCopyList] 4: ";
    const std::string notRecordable = "\" of the package cannot be recorded in C:\\Windows\\KVFile.ini: ";
    const std::string splits = "';' separates the fields of its record.";
    const char* languageChosen =
        "; registry of the installer sandbox\n\n[HKEY_CURRENT_USER\\SOFTWARE]\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Glyphwork]\n"
        "\"MultiLanguage\"=dword:00000000\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Glyphwork]\n"
        "\"MultiLanguage\"=dword:00000000\n";
    enum class Start { Launcher, Pass, Alone };
    struct Case {
        const char* what;
        Start start;
        bool layout;          // the root holds the sandbox's folders beforehand
        const char* kvFile;   // KVFile.ini beforehand; nullptr: none
        std::string setupTitle, productTitle, entry;
        std::string box;
        const char* registry;   // registry.reg afterwards; nullptr: none
    } cases[] = {
        {"launcher, a state file of other entries (line feeds, no final line break)", Start::Launcher, true,
         "; shared state\n[ClientPath]\nHost=C:\\Apps;Host\n\n[General]\nSetLanguage=0", "Tool", "Tool",
         "4=..\\..\\Windows\\evil.dll;1;1\n",
         entryRefused + "\"..\\..\\Windows\\evil.dll\" is not a relative path inside the package", nullptr},
        {"launcher, a [SetupInfo] section there before", Start::Launcher, true,
         "[SetupInfo]\r\n[ClientPath]\r\nHost=C:\\Apps;Host\r\n", "Tool", "Tool", "4=C:\\Windows\\evil.dll;1;1\n",
         entryRefused + "\"C:\\Windows\\evil.dll\" is not a relative path inside the package", nullptr},
        {"wizard pages without the language dialog, no state file", Start::Pass, true, nullptr, "Tool", "Tool",
         "4=Docs\\..\\..\\evil.dll;1;1\n",
         entryRefused + "\"Docs\\..\\..\\evil.dll\" is not a relative path inside the package", nullptr},
        {"wizard with the language dialog, an empty root", Start::Alone, false, nullptr, "Tool", "Tool", "4=..\\evil.dll;1;1\n",
         entryRefused + "\"..\\evil.dll\" is not a relative path inside the package", languageChosen},
        {"launcher, a setup title holding '='", Start::Launcher, true, "[ClientPath]\r\nHost=C:\\Apps;Host\r\n", "Wid=get",
         "Widget", "", "The setup title \"Wid=get" + notRecordable + "an INI key cannot hold '='.", nullptr},
        {"wizard pages without the language dialog, a setup title beginning with ';'", Start::Pass, true, nullptr, ";Widget",
         "Widget", "", "The setup title \";Widget" + notRecordable + "an INI key cannot begin with ';' (the line would be a comment).",
         nullptr},
        {"wizard with the language dialog, a setup title holding ']'", Start::Alone, false, nullptr, "Wid]get", "Widget", "",
         "The setup title \"Wid]get" + notRecordable + "an INI section name cannot hold ']'.", languageChosen},
        {"launcher, a product title holding ']'", Start::Launcher, true, "[ClientPath]\nHost=C:\\Apps;Host\n", "Tool", "Wid]get", "",
         "The product title \"Wid]get" + notRecordable + "an INI section name cannot hold ']'.", nullptr},
        // Texts that would split the installation's record "base;sub path" at their ';'.
        {"launcher, a product title holding ';'", Start::Launcher, true, "[ClientPath]\nHost=C:\\Apps;Host\n", "Tool", "Wid;get",
         "", "The product title \"Wid;get" + notRecordable + splits, nullptr},
        {"wizard pages without the language dialog, a setup title holding ';'", Start::Pass, true, nullptr, "Wid;get", "Widget",
         "", "The setup title \"Wid;get" + notRecordable + splits, nullptr},
        // Titles that are no folder names, each named in its box.
        {"launcher, a product title holding '/'", Start::Launcher, true, "[ClientPath]\nHost=C:\\Apps;Host\n", "Tool", "Wid/get",
         "", "The product title \"Wid/get\" of the package is no folder name.", nullptr},
        {"wizard with the language dialog, a product title holding '\\'", Start::Alone, false, nullptr, "Tool", "Wid\\get", "",
         "The product title \"Wid\\get\" of the package is no folder name.", languageChosen},
        {"launcher, the setup title \"..\"", Start::Launcher, true, "[ClientPath]\nHost=C:\\Apps;Host\n", "..", "Tool", "",
         "The setup title \"..\" of the package is no folder name.", nullptr},
        {"launcher, a product title no folder can be named", Start::Launcher, true, "[ClientPath]\nHost=C:\\Apps;Host\n", "Tool",
         std::string(300, 'x'), "",
         "The product title \"" + std::string(300, 'x') + "\" of the package is longer than 255 characters, the longest folder name.",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& folder : {root_, package_}) fs::remove_all(folder);
        MakePackage(30, "v30", lists + c.entry, c.setupTitle, c.productTitle);
        std::vector<std::string> args;
        if (c.start == Start::Launcher) {
            WriteHostFile(package_ / "SetupWizard.ini", "[Parent Path]\n3=Host\n");
            fs::create_directories(C("Apps"));
            args = {"1234", "3", "1"};
        } else if (c.start == Start::Pass) {
            args = {"1234", "Pass"};
        }
        if (c.layout) fs::copy(laidOut, root_, fs::copy_options::recursive);
        if (c.kvFile) WriteHostFile(root_ / "C/Windows/KVFile.ini", c.kvFile);
        std::optional<LauncherListener> launcher;
        if (c.start != Start::Alone) launcher.emplace(root_ / "run", 1234);
        const std::string before = TreeListing(root_);

        int code = -1;
        std::string out = Run(SETUP_WALKER, args, &code);
        EXPECT_EQ(code, 0) << out;
        EXPECT_NE(out.find("BOX Error|" + c.box + "\n"), std::string::npos) << out;
        if (launcher) {
            auto posted = launcher->Receive(2000);
            ASSERT_TRUE(posted);
            EXPECT_EQ(posted->WParam, 10u);
        }

        const fs::path registry = root_ / "registry.reg";
        if (c.registry) {
            EXPECT_EQ(ReadHostFile(registry), c.registry);
            fs::remove(registry);
        } else {
            EXPECT_FALSE(fs::exists(registry)) << ReadHostFile(registry);
        }
        EXPECT_EQ(TreeListing(root_), c.layout ? before : TreeListing(laidOut));
    }
}

// A state file that is no regular file is refused before any page: an unattended run would
// otherwise read a KVFile.ini it cannot read as a computer without the launcher's product and
// wait on the Welcome page for a user. The box names the file, the launcher is told (10), the
// installer ends, and the root, the link and the file it leads to stay as they were. So is a
// process.log that is not the root's own file (a hard link to a file outside, which its lines
// would be appended to, or a FIFO, which would hold the install when a program is started).
TEST_F(SetupProcess, AStateFileThatIsNoFileEndsTheRunBeforeAnyPage)
{
    MakePackage(20, "v20", std::string(kToolLists) + "[DllRegistryList]\n1=Tool.exe;1\n");
    const fs::path outside = base_ / "outside.ini";
    const std::string outsideText = "[ClientPath]\nHost=C:\\Apps;Host\n";
    const std::string kvFile = "The installer's state file C:\\Windows\\KVFile.ini cannot be used: ";
    enum class Start { Launcher, Pass, Alone };
    struct Case {
        const char* what;
        Start start;
        std::function<void()> arrange;
        std::string box;
    } cases[] = {
        {"unattended, KVFile.ini a folder", Start::Launcher, [&] { fs::create_directories(C("Windows/KVFile.ini/ClientPath")); },
         kvFile + "it is a folder."},
        {"unattended, KVFile.ini a link leading out of the root", Start::Launcher,
         [&] { fs::create_symlink(outside, C("Windows/KVFile.ini")); }, kvFile + "it leads out of the sandbox."},
        {"wizard pages without the language dialog, KVFile.ini a link inside the root", Start::Pass,
         [&] {
             WriteHostFile(C("Windows/Other.ini"), outsideText);
             fs::create_symlink("Other.ini", C("Windows/KVFile.ini"));
         },
         kvFile + "it is a link."},
        {"wizard with the language dialog, KVFile.ini a folder", Start::Alone,
         [&] { fs::create_directories(C("Windows/KVFile.ini")); }, kvFile + "it is a folder."},
        {"unattended, registry.reg a folder", Start::Launcher,
         [&] {
             SeedKv(outsideText);
             fs::create_directories(root_ / "registry.reg");
         },
         "The installer's state file " + (root_ / "registry.reg").string() + " cannot be used: it is a folder."},
        {"unattended, registry.reg a link leading out of the root", Start::Launcher,
         [&] {
             SeedKv(outsideText);
             fs::create_symlink(outside, root_ / "registry.reg");
         },
         "The installer's state file " + (root_ / "registry.reg").string() + " cannot be used: it is a link."},
        {"unattended, process.log a hard link to a file outside the root", Start::Launcher,
         [&] {
             SeedKv(outsideText);
             fs::create_hard_link(outside, root_ / "process.log");
         },
         "The installer's log file " + (root_ / "process.log").string() + " cannot be used: it has another name (a hard link)."},
        {"unattended, process.log a FIFO", Start::Launcher,
         [&] {
             SeedKv(outsideText);
             ASSERT_EQ(::mkfifo((root_ / "process.log").c_str(), 0644), 0);
         },
         "The installer's log file " + (root_ / "process.log").string() + " cannot be used: it is not a regular file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root_);
        WriteHostFile(outside, outsideText);
        fs::create_directories(root_);
        ASSERT_TRUE(SandboxRoot(root_).CreateLayout());
        fs::create_directories(root_ / "run");
        fs::create_directories(C("Apps"));
        WriteHostFile(package_ / "SetupWizard.ini", "[Parent Path]\n3=Host\n");
        c.arrange();
        std::optional<LauncherListener> launcher;
        std::vector<std::string> args;
        if (c.start == Start::Launcher) args = {"1234", "3", "1"};
        if (c.start == Start::Pass) args = {"1234", "Pass"};
        if (c.start != Start::Alone) launcher.emplace(root_ / "run", 1234);
        const std::string before = TreeListing(root_);

        int code = -1;
        std::string out = Run(SETUP_WALKER, args, &code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(out, "BOX Error|" + c.box + "\nEXIT 0\n");
        if (launcher) {
            auto posted = launcher->Receive(2000);
            ASSERT_TRUE(posted);
            EXPECT_EQ(*posted, (PostedMessage{1234, 0x41E, 10, 0}));
            EXPECT_FALSE(launcher->Receive(100));
        }
        EXPECT_EQ(TreeListing(root_), before);
        EXPECT_EQ(ReadHostFile(outside), outsideText);
    }
}

// The root given through a link or as a relative path is resolved once, and every path under it
// is built from that: the launcher is told (10, a refused package) through the root's own run
// folder, and a run folder that is a link out of the root gets nothing (the start refuses it as
// it refuses a folder of the layout that is a link).
TEST_F(SetupProcess, TheRootThroughALinkOrRelativeTellsTheLauncherOnlyThroughItsOwnRunFolder)
{
    const fs::path outside = base_ / "outside";
    const std::string refused = "\"..\\..\\Windows\\evil.dll\" is not a relative path inside the package";
    MakePackage(30, "v30", std::string(kToolLists) + "4=..\\..\\Windows\\evil.dll;1;1\n");
    WriteHostFile(package_ / "SetupWizard.ini", "[Parent Path]\n3=Host\n");
    fs::create_directories(root_);
    fs::create_directory_symlink(root_, base_ / "via-link");
    struct Case {
        const char* what;
        std::string root;   // as typed, in base_
        bool runLinkedOut;
    } cases[] = {
        {"through a link", (base_ / "via-link").string(), false},
        {"relative, through a link", "via-link", false},
        {"relative", "./root/", false},
        {"through a link, run/ a link out of the root", (base_ / "via-link").string(), true},
        {"relative, run/ a link out of the root", "via-link/.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& folder : {root_ / "C", root_ / "run", outside}) fs::remove_all(folder);
        fs::create_directories(outside);
        SeedKv("[ClientPath]\nHost=C:\\Apps;Host\n");
        fs::create_directories(C("Apps"));
        if (c.runLinkedOut) fs::create_directory_symlink(outside, root_ / "run");
        else fs::create_directories(root_ / "run");
        std::optional<LauncherListener> inRoot;
        if (!c.runLinkedOut) inRoot.emplace(root_ / "run", 1234);
        LauncherListener out(outside, 1234);
        ASSERT_TRUE(out.Ok());

        int code = -1;
        const std::string shown = harness::RunAndCapture(
            {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", base_.string(), SETUP_WALKER, "--root=" + c.root,
             "--package=" + package_.string(), "1234", "3", "1"},
            &code, std::chrono::seconds(60));
        EXPECT_FALSE(out.Receive(c.runLinkedOut ? 2000 : 100)) << "the message left the root";
        if (c.runLinkedOut) {
            EXPECT_EQ(code, 2);
            EXPECT_EQ(shown, "BOX Error|Setup cannot prepare its sandbox: cannot create " + (root_ / "run").string() +
                                 ": a symbolic link stands on the path.\nEXIT 2\n");
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(shown, "BOX Error|The package cannot be installed: [FileCopyList] 4: " + refused + "\nEXIT 0\n");
            auto posted = inRoot->Receive(2000);
            ASSERT_TRUE(posted);
            EXPECT_EQ(*posted, (PostedMessage{1234, 0x41E, 10, 0}));
        }
        std::vector<std::string> outsideNames;
        for (const auto& e : fs::directory_iterator(outside)) outsideNames.push_back(e.path().filename().string());
        EXPECT_EQ(outsideNames, std::vector<std::string>{"launcher-1234"});
    }
}

// A registry file that cannot be read (bytes of no text, a lone carriage return) ends the start
// with its box and exit status 2, and the launcher, whose channel is the root's run folder, is
// told (10) once; so is a start refused for want of administrator rights (exit status 0).
TEST_F(SetupProcess, AStartThatFailsBeforeTheWindowTellsTheLauncher)
{
    for (const char* junk : {"\x01\x02\xff\xfe junk", "\r[HKEY_CURRENT_USER\\Software]\n"}) {
        SCOPED_TRACE(junk[0] == '\r' ? "a carriage return alone before the first key" : "binary junk");
        fs::remove_all(root_);
        ASSERT_TRUE(SandboxRoot(root_).CreateLayout());
        fs::create_directories(root_ / "run");
        WriteHostFile(root_ / "registry.reg", junk);
        LauncherListener launcher(root_ / "run", 1234);
        ASSERT_TRUE(launcher.Ok());
        int code = -1;
        std::string out = RunUnattended(&code);
        EXPECT_EQ(code, 2) << out;
        EXPECT_EQ(out.rfind("BOX Error|Setup cannot prepare its sandbox: ", 0), 0u) << out;
        auto posted = launcher.Receive(2000);
        ASSERT_TRUE(posted);
        EXPECT_EQ(*posted, (PostedMessage{1234, 0x41E, 10, 0}));
        EXPECT_FALSE(launcher.Receive(100)) << "told once";
        EXPECT_EQ(ReadHostFile(root_ / "registry.reg"), junk);
    }
    fs::remove(root_ / "registry.reg");
    ::setenv("CALIVO_SETUP_ADMIN", "0", 1);
    LauncherListener launcher(root_ / "run", 1234);
    int code = -1;
    EXPECT_EQ(RunUnattended(&code), "BOX Information|You have no right to install this software, please request for "
                                    "assistance to the system administrator !!\nEXIT 0\n");
    EXPECT_EQ(code, 0);
    auto posted = launcher.Receive(2000);
    ASSERT_TRUE(posted);
    EXPECT_EQ(*posted, (PostedMessage{1234, 0x41E, 10, 0}));
    EXPECT_FALSE(launcher.Receive(100)) << "told once";
}

// The root on a real full disk (a small tmpfs) with only a few pages left, the launcher's
// unattended install of a program, a read-me and a shortcut: a run that the disk cannot hold
// ends with a box that gives the system's reason, the launcher told 10 and exit status 1, and it
// leaves no running-installer entry; the rerun on the freed disk installs whole, without a box.
TEST_F(SetupProcess, AFullDiskIsReportedAndTheRerunOnTheFreedDiskInstallsWhole)
{
    FullDisk disk;
    if (disk.Kind() != "tmpfs") GTEST_SKIP() << "a tmpfs cannot be mounted here";
    root_ = fs::path(disk.Folder()) / "root";
    MakePackage(20, std::string(1024, 'T'),
                "[SourcePath]\n1=Default;\n[CopyPath]\n1=Dest_Path;\n[FileCopyList]\n1=Tool.exe;1;1\n2=Readme.txt;1;1\n"
                "[ProgramShortCut]\n1=Tool.exe;Tool;;;1\n");
    WriteHostFile(package_ / "SetupWizard.ini", "[Parent Path]\n3=Host\n");
    int failures = 0;
    for (unsigned long kb : {4, 8, 12, 16, 24, 32, 40}) {
        SCOPED_TRACE(std::to_string(kb) + " KB free");
        fs::remove_all(root_);
        ASSERT_TRUE(SandboxRoot(root_).CreateLayout());
        fs::create_directories(root_ / "run");
        fs::create_directories(C("Apps"));
        SeedKv("[ClientPath]\nHost=C:\\Apps;Host\n");
        LauncherListener launcher(root_ / "run", 1234);
        ASSERT_TRUE(launcher.Ok());
        disk.LeaveFree(kb * 1024);
        int code = -1;
        std::string out = Run(SETUP_WALKER, {"1234", "3", "1"}, &code);
        disk.Free();
        auto posted = launcher.Receive(code == 0 ? 100 : 2000);
        if (code == 0) {
            EXPECT_EQ(out, "PAGE frmCopyForm\nEXIT 0\n");
            EXPECT_FALSE(posted);
        } else {
            ++failures;
            EXPECT_EQ(code, 1) << out;
            EXPECT_NE(out.find("No space left on device"), std::string::npos) << out;
            EXPECT_EQ(out.find("EXIT 0"), std::string::npos) << out;
            ASSERT_TRUE(posted);
            EXPECT_EQ(posted->WParam, 10u);
            EXPECT_FALSE(launcher.Receive(100)) << "told once";
        }
        EXPECT_EQ(Kv("SetupInfo", "SetupProcessID"), "");

        out = Run(SETUP_WALKER, {"1234", "3", "1"}, &code);
        EXPECT_EQ(out, "PAGE frmCopyForm\nEXIT 0\n");
        EXPECT_EQ(ReadHostFile(C("Apps/Tool/Tool.exe")), std::string(1024, 'T'));
        EXPECT_EQ(ReadHostFile(C("Apps/Tool/Readme.txt")), "read me");
        EXPECT_TRUE(fs::exists(C("ProgramData/Microsoft/Windows/Start Menu/Programs/Tool/Tool.lnk")));
        EXPECT_EQ(Kv("Tool", "CheckVersion"), "20");
        EXPECT_EQ(Kv("SetupInfo", "SetupProcessID"), "");
        EXPECT_NE(ReadHostFile(root_ / "registry.reg").find("Uninstall\\Tool]"), std::string::npos);
        EXPECT_FALSE(launcher.Receive(100));
    }
    EXPECT_GT(failures, 0);
}

// Setup killed (as a power cut would) while it copies a large file, first a single file, then a
// file of a folder copied whole (destination code 8), and started again each time: no target's
// name ever holds part of a file, each rerun removes what the killed run left (its temporary
// files and the space it kept aside), and the last installs whole and leaves nothing hidden.
TEST_F(SetupProcess, ACopyKilledPartWayLeavesNoCutFileAndTheRerunInstallsWhole)
{
    const std::uintmax_t size = 64u << 20;
    MakePackage(20, "v20", "[SourcePath]\n1=Default;\n[CopyPath]\n1=Dest_Path;\n"
                           "[FileCopyList]\n1=Tool.exe;1;1\n2=Data;8;1\n3=Readme.txt;1;1\n");
    // A large program made at once (sparse, with bytes at both ends), and the same file again in
    // the folder copied whole.
    fs::resize_file(package_ / "Tool.exe", size);
    std::fstream(package_ / "Tool.exe", std::ios::in | std::ios::out | std::ios::binary).seekp(-7, std::ios::end) << "the end";
    fs::create_directories(package_ / "Data");
    fs::create_hard_link(package_ / "Tool.exe", package_ / "Data" / "Big.bin");
    WriteHostFile(package_ / "SetupWizard.ini", "[Parent Path]\n3=Host\n");
    SeedKv("[ClientPath]\nHost=C:\\Apps;Host\n");
    fs::create_directories(C("Apps"));
    const fs::path product = C("Apps/Tool");

    // Setup started unattended and killed as soon as a large file in `folder` is part way copied
    // (seen among its open files: the copy may have no name yet); false when it ended first (a
    // file system that copies a file at once, by cloning it).
    auto killedWhileCopyingInto = [&](const fs::path& folder) {
        const pid_t setup = harness::Spawn({SETUP_PROGRAM, "--root=" + root_.string(), "--package=" + package_.string(),
                                            "1234", "3", "1"}, -1, -1);
        const fs::path open = "/proc/" + std::to_string(setup) + "/fd";
        bool ended = false;
        harness::WaitUntil(
            [&] {
                std::error_code ec;
                for (const auto& e : fs::directory_iterator(open, ec)) {
                    struct stat st {};
                    const fs::path file = fs::read_symlink(e.path(), ec);
                    if (!ec && file.parent_path() == folder && ::stat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                        st.st_size > (1 << 20) && static_cast<std::uintmax_t>(st.st_size) < size)
                        return true;
                }
                return ended = ::waitpid(setup, nullptr, WNOHANG) == setup;
            },
            std::chrono::seconds(60));
        if (ended) return false;
        ::kill(setup, SIGKILL);
        ::waitpid(setup, nullptr, 0);
        return true;
    };
    auto hidden = [](const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.path().filename().string()[0] == '.') names.push_back(e.path().lexically_relative(folder).string());
        return names;
    };
    auto sameBytes = [](const fs::path& a, const fs::path& b) {
        std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
        std::vector<char> p(1 << 20), q(1 << 20);
        while (x && y) {
            x.read(p.data(), static_cast<std::streamsize>(p.size()));
            y.read(q.data(), static_cast<std::streamsize>(q.size()));
            if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
        }
        return x.eof() && y.eof();
    };
    // Each target is missing or whole, never cut.
    auto noCutTarget = [&] {
        for (const fs::path& target : {product / "Tool.exe", product / "Data" / "Big.bin"})
            EXPECT_EQ(fs::exists(target) ? fs::file_size(target) : size, size) << target;
    };

    const char* const tooQuick = "the copy ended before it could be caught part way";
    if (!killedWhileCopyingInto(product)) GTEST_SKIP() << tooQuick;
    noCutTarget();
    if (!killedWhileCopyingInto(product / "Data")) GTEST_SKIP() << tooQuick;
    noCutTarget();
    // The second run took out what the first left: its reserve beside KVFile.ini, and a copy's
    // hidden file beside Tool.exe where the file system gives copies no unnamed file. Only the
    // second run's own can be there.
    for (const std::string& name : hidden(product)) EXPECT_EQ(name.rfind("Data/.Big.bin.~setup-", 0), 0u) << name;
    EXPECT_EQ(hidden(C("Windows")).size(), 1u);

    int code = -1;
    EXPECT_EQ(RunUnattended(&code), "PAGE frmCopyForm\nEXIT 0\n");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(sameBytes(product / "Tool.exe", package_ / "Tool.exe"));
    EXPECT_TRUE(sameBytes(product / "Data" / "Big.bin", package_ / "Tool.exe"));
    EXPECT_EQ(ReadHostFile(product / "Readme.txt"), "read me");
    EXPECT_EQ(hidden(root_), std::vector<std::string>{});
    EXPECT_FALSE(TIniFile(C("Windows/KVFile.ini").string()).SectionExists("SetupInfo")) << ReadHostFile(C("Windows/KVFile.ini"));
}

TEST_F(SetupProcess, NewerVersionRefusedAndTheLauncherTold)
{
    SeedKv("[ClientPath]\nHost=C:\\Apps;Host\nTool=C:\\Apps;Tool\n[Tool]\nCheckVersion=30\n");
    WriteHostFile(package_ / "SetupWizard.ini", "[Parent Path]\n3=Host\n");
    fs::create_directories(root_ / "run");
    LauncherListener launcher(root_ / "run", 1234);
    int code = -1;
    std::string out = Run(SETUP_WALKER, {"1234", "3", "1"}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "BOX Information|You already to install the laster version, the installation program will end installation !!\n");
    auto posted = launcher.Receive(2000);
    ASSERT_TRUE(posted);
    EXPECT_EQ(*posted, (PostedMessage{1234, 0x41E, 20, 0}));
    EXPECT_FALSE(fs::exists(C("Apps/Tool")));
    EXPECT_EQ(Kv("SetupInfo", "SetupProcessID"), "");
}

TEST_F(SetupProcess, HostileStateFileRefused)
{
    // The recorded location climbs out of the drive; a program waits there to be run.
    SeedKv("[ClientPath]\nTool=C:\\Apps\\..\\..\\..;outside\n");
    fs::create_directories(base_ / "outside");
    fs::copy_file(FAKE_UNINSTALLER, base_ / "outside" / "UnInstall.exe");
    fs::create_directories(root_ / "run");
    LauncherListener launcher(root_ / "run", 1234);
    ::setenv("CALIVO_WALK_ANSWERS", "yes", 1);
    int code = -1;
    std::string out = Run(SETUP_WALKER, {"1234", "Pass"}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("BOX Confirmation|Setup will remove the older version"), std::string::npos) << out;
    EXPECT_NE(out.find("BOX Error|The uninstaller of the older version is not run: "), std::string::npos) << out;
    EXPECT_EQ(out.find("PAGE frmWelcomeForm"), std::string::npos);
    auto posted = launcher.Receive(2000);
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->WParam, 10u);
    EXPECT_FALSE(fs::exists(root_ / "process.log") && !ProcessLog().empty()) << ProcessLog();
}

TEST_F(SetupProcess, StartsThatEndBeforeTheWizard)
{
    int code = -1;
    ::setenv("CALIVO_SETUP_ADMIN", "0", 1);
    std::string out = Run(SETUP_WALKER, {}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "BOX Information|You have no right to install this software, please request for assistance to the system "
                   "administrator !!\nEXIT 0\n");
    ::setenv("CALIVO_SETUP_ADMIN", "1", 1);
    ::setenv("CALIVO_WALK_LANGUAGE", "cancel", 1);
    out = Run(SETUP_WALKER, {}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "MODAL frmSelectLanguage\nEXIT 0\n");
    ::unsetenv("CALIVO_WALK_LANGUAGE");
    out = Run(SETUP_WALKER, {"12x"}, &code);
    EXPECT_EQ(out, "BOX Setup|'12x' is not a valid integer value.\nEXIT 0\n");
    EXPECT_FALSE(fs::exists(C("Windows/KVFile.ini")));
}

TEST_F(SetupProcess, HelpAndUnknownOptionsPrintTheUsageAndTouchNothing)
{
    // Standard error joins standard output so the unknown option's error and usage are seen too.
    auto run = [](std::vector<std::string> args, int* code) {
        args.insert(args.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", SETUP_PROGRAM});
        return harness::RunAndCapture(args, code, std::chrono::seconds(30));
    };
    int code = -1;
    const std::string help = run({"--help"}, &code);
    EXPECT_EQ(code, 0) << help;
    for (const char* named : {"usage: Setup", "--root=DIR", "--package=DIR", "<window> <index>", "[1]",
                              "CALIVO_SETUP_ROOT", ".local/share/calivo/setup-root"})
        EXPECT_NE(help.find(named), std::string::npos) << named << " in\n" << help;
    EXPECT_EQ(run({"--root=" + root_.string(), "--help"}, &code), help);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(fs::exists(root_)) << "--help builds no sandbox";

    const std::string bad = run({"--root=" + root_.string(), "--bogus"}, &code);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(bad, "Setup: unknown option --bogus\n" + help);
    EXPECT_FALSE(fs::exists(root_));
}

TEST_F(SetupProcess, CancelOnTheDestinationPage)
{
    ::setenv("CALIVO_WALK_CANCEL", "frmSelectFolderForm", 1);
    ::setenv("CALIVO_WALK_ANSWERS", "yes", 1);
    fs::create_directories(root_ / "run");
    LauncherListener launcher(root_ / "run", 77);
    int code = -1;
    std::string out = Run(SETUP_WALKER, {"77", "Pass"}, &code);
    EXPECT_EQ(out, "PAGE frmPrepareForm\nPAGE frmWelcomeForm\nPAGE frmLicenseForm\nPAGE frmSelectFolderForm\n"
                   "BOX Information|Are you sure you want to exit Installation Wizard for Tool ?(Y/N)\nEXIT 0\n");
    auto posted = launcher.Receive(2000);
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->WParam, 20u);
    EXPECT_EQ(Kv("ClientPath", "Tool"), "");
    EXPECT_EQ(Kv("SetupInfo", "SetupProcessID"), "");
}

} // namespace
