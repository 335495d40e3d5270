// The installer main window's rules: command line, parent path, destination default, the
// package description and the install step's folders and records, on a sandbox on disk.
#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "SetupSandbox.h"
#include "platform/file/AtomicFile.h"
#include "platform/vcl/Controls.h"
#include "setup/rules/Languages.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"
#include "setup/rules/SharedState.h"
#include "setup/rules/WizardState.h"

namespace fs = std::filesystem;

namespace {

TEST(WizardRulesTest, CommandLineModes)
{
    struct Case {
        std::vector<std::string> args;
        bool child;
        uint32_t window;
        std::string index;
        int skip;
        std::string error;
    } cases[] = {
        {{}, false, 0, "", 0, ""},
        {{"1234", "Pass"}, true, 1234, "", 0, ""},
        {{"1234", "3", "1"}, true, 1234, "3", 1, ""},
        {{"1234", "03"}, true, 1234, "03", 0, ""},
        {{"1234"}, true, 1234, "", 0, ""},
        {{"12x"}, true, 0, "", 0, "'12x' is not a valid integer value"},
        {{"1234", "three"}, true, 1234, "three", 0, "'three' is not a valid integer value"},
        {{"1234", "Pass", "yes"}, true, 1234, "", 0, "'yes' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SetupCommandLine line = ParseSetupCommandLine(c.args);
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0] + " ...");
        EXPECT_EQ(line.Child, c.child);
        EXPECT_EQ(line.Error, c.error);
        if (!c.error.empty()) continue;
        EXPECT_EQ(line.LauncherWindow, c.window);
        EXPECT_EQ(line.ParentIndex, c.index);
        EXPECT_EQ(line.SkipFinish, c.skip);
    }
}

TEST(WizardRulesTest, ParentPathFromTheRecordedLocation)
{
    SetupSandbox box;
    struct Case {
        std::string value, path;
    } cases[] = {
        {"C:\\;Tool", "C:\\"},
        {"C:\\Apps;Tool", "C:\\Apps\\"},
        {"C:\\Apps\\Tool\\", "C:\\Apps\\"},
        {"C:\\Apps\\Tool", "C:\\"},
        {"0", ""},   // no entry
        {"C:\\Tool", ""},
        // Hostile values: out of the drive, relative, a device or another machine.
        {"C:\\Apps\\..\\..\\..;Tool", ""},
        {"..\\..;Tool", ""},
        {"\\\\server\\share\\x\\;Tool", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ParentPathFromClientPath(c.value), c.path) << c.value;
}

TEST(WizardRulesTest, DefaultDestinationAndRecords)
{
    struct Dest {
        std::string installed;
        bool listed;
        std::string shown;
    } dests[] = {
        {"", false, "C:\\Program Files"},
        {"", true, "C:\\"},
        {"C:\\Program Files;Tool", false, "C:\\Program Files"},
        {"C:\\Program Files;Tool", true, "C:\\"},
        {"E:\\Apps;Tool", true, "E:\\Apps"},
        {"D:\\Old\\Calivo\\Product.ini", false, "D:\\Old"},
        {"D:\\Product.ini", false, "C:\\"},
    };
    for (const Dest& d : dests) EXPECT_EQ(DefaultDestination(d.installed, "C:\\Windows", d.listed), d.shown) << d.installed;
    EXPECT_EQ(DefaultDestination("", "E:\\Windows", false), "E:\\Program Files");

    EXPECT_EQ(ClientPathRecord("D:\\Apps\\", "", "Tool"), "D:\\Apps;Tool");
    EXPECT_EQ(ClientPathRecord("C:\\", "Vendor", "Tool"), "C:\\;Vendor\\Tool");
    EXPECT_EQ(ColourTriplet(14797434), "122;202;225");
    EXPECT_EQ(PastlineInstallFolder("C:\\Apps;Lograin"), "C:\\Apps\\");
    EXPECT_EQ(PastlineInstallFolder("C:\\Apps\\Lograin\\Product.ini"), "C:\\Apps\\");
    EXPECT_EQ(PastlineInstallFolder("Product.ini"), "C:\\");
}

TEST(WizardRulesTest, ListedSystemLanguagesStopAtTheFirstGap)
{
    SetupSandbox box;
    PackageIniPath = "D:\\SetupInfo\\Tool_Setup.ini";
    box.Write(PackageIniPath, "[ChangeDefaultPath]\n1=Japanese\n2=Korean\n4=German\n");
    struct Case {
        unsigned locale;
        bool listed;
    } cases[] = {{0x0411, true}, {0x0412, true}, {0x0407, false}, {0x0409, false}};
    for (const Case& c : cases) {
        SetSystemLocaleId(c.locale);
        EXPECT_EQ(SystemLanguageListed(), c.listed) << std::hex << c.locale;
    }
    SetSystemLocaleId(std::nullopt);
}

void WritePackage(SetupSandbox& box, const std::string& extraSetupIni = "")
{
    box.Write("D:\\SetupInfo\\Product.ini",
              "[Product]\nCompany=Calivo Ltd\nShortCompany=CLV\nPackageName=ToolPack\n"
              "[ToolPack]\nSetupTitle=Tool\nVersion=2.1\n[Version]\nCheckVersion=21\n");
    box.Write("D:\\SetupInfo\\Tool_Setup.ini", "[Software]\nCategory=Tool\n" + extraSetupIni);
}

TEST(WizardRulesTest, PackageDescriptionAndTheVersionUnderTheSetupTitle)
{
    SetupSandbox box;
    WritePackage(box, "[Customization]\nCheckFlag=1\nFontColor=255\n[Security]\nChangeSecurity=1\n");
    // The installed version is found under the key that the install step writes it under.
    box.Write("C:\\Windows\\KVFile.ini", "[General]\nSetLanguage=German\n[Tool]\nCheckVersion=30\n");
    SetupWizardState s;
    ReadPackageDescription(s, "");
    EXPECT_EQ(s.PackageName, "ToolPack");
    EXPECT_EQ(s.SetupTitle, "Tool");
    EXPECT_EQ(s.Company, "Calivo Ltd");
    EXPECT_EQ(s.ShortCompany, "CLV");
    EXPECT_EQ(s.Version, "2.1");
    EXPECT_EQ(s.PackageCheckVersion, 21);
    EXPECT_EQ(s.InstalledCheckVersion, 30);
    EXPECT_EQ(ProductTitle, "Tool");
    EXPECT_EQ(PackageIniPath, "D:\\SetupInfo\\Tool_Setup.ini");
    EXPECT_EQ(SelectedLanguage, "German");
    EXPECT_EQ(s.CheckFlag, "1");
    EXPECT_EQ(s.FontColor, 255u);
    EXPECT_EQ(s.BackgroundColor, 14797434u);
    EXPECT_EQ(s.ChangeSecurity, 1);
    EXPECT_EQ(s.ParentPath, "");
}

TEST(WizardRulesTest, ChildModeResolvesTheLaunchersParentPath)
{
    SetupSandbox box;
    // The installer runs from D:\Tool Setup\, the launcher's wizard INI lies beside that folder.
    InstallerFolder = "D:\\Tool Setup\\";
    SetupInfoFolder = InstallerFolder + "SetupInfo\\";
    box.Write("D:\\Tool Setup\\SetupInfo\\Product.ini", "[Product]\nPackageName=ToolPack\n[ToolPack]\nSetupTitle=Tool\n");
    box.Write("D:\\SetupWizard.ini", "[Parent Path]\n3=Host\n4=Missing\n5=Hostile\n");
    box.Write("C:\\Windows\\KVFile.ini", "[ClientPath]\nHost=C:\\Apps;Host\nHostile=C:\\..\\..\\..\\etc;x\n");
    struct Case {
        std::string index, parent;
    } cases[] = {{"03", "C:\\Apps\\"}, {"4", ""}, {"5", ""}, {"9", ""}};
    for (const Case& c : cases) {
        SetupWizardState s;
        ReadPackageDescription(s, c.index);
        EXPECT_EQ(s.SetupParentFolder, "D:\\");
        EXPECT_EQ(s.WizardIniPath, "D:\\SetupWizard.ini");
        EXPECT_EQ(s.ParentPath, c.parent) << c.index;
    }
    SetupWizardState s;
    EXPECT_THROW(ReadPackageDescription(s, "x3"), Exception);
}

struct InstallCase {
    std::string destination, folderName, record, productFolder;
};

TEST(WizardRulesTest, InstallStepCreatesTheFoldersAndRecordsTheInstallation)
{
    InstallCase cases[] = {
        {"C:\\Apps\\", "", "C:\\Apps;Tool", "C:\\Apps\\Tool"},
        {"C:\\", "Vendor", "C:\\;Vendor\\Tool", "C:\\Vendor\\Tool"},
        {"C:\\My Apps\\", "", "C:\\My Apps;Tool", "C:\\My Apps\\Tool"},
    };
    for (const InstallCase& c : cases) {
        SetupSandbox box;
        WritePackage(box, c.folderName.empty() ? "" : "[CopyFolderName]\nFolderName=" + c.folderName + "\n");
        fs::create_directories(box.Host(c.destination));
        SetupWizardState s;
        ReadPackageDescription(s, "");
        ProductKey = s.SetupTitle;
        InstallFolder = c.destination;
        ASSERT_TRUE(PrepareInstallation(s, "Tool Icons")) << c.destination;
        EXPECT_EQ(InstallFolder, c.productFolder);
        EXPECT_EQ(ProgramFolderName, "Tool Icons");
        EXPECT_TRUE(fs::is_directory(box.Host(c.productFolder)));
        TIniFile kv = KvFile();
        EXPECT_EQ(kv.ReadString("ClientPath", "Tool", ""), c.record);
        EXPECT_EQ(kv.ReadInteger("Tool", "CheckVersion", 0), 21);
        EXPECT_EQ(kv.ReadString("Tool", "ProductName", ""), "Tool");
        EXPECT_EQ(RecordIniPath, c.productFolder + "\\Setup.ini");
        TIniFile record = IniAt(RecordIniPath);
        EXPECT_EQ(record.ReadString("Software", "Product_Name", ""), "Tool");
        EXPECT_EQ(record.ReadString("ClientPath", "Path", ""), c.productFolder);
        EXPECT_EQ(record.ReadString("CurrentVersion", "FolderName", ""), "Tool");
        // The folders keep their rights: nothing is started to open them to every user.
        EXPECT_TRUE(box.Processes.Commands.empty());
        EXPECT_EQ(fs::status(box.Host(c.productFolder)).permissions() & fs::perms::others_write, fs::perms::none);
        // The record round-trips into the unattended base folder.
        EXPECT_EQ(ParentPathFromClientPath(c.record), c.destination);
    }
}

TEST(WizardRulesTest, GlyphworkCustomisationIsWrittenOrDeleted)
{
    for (const char* flag : {"1", "0"}) {
        SetupSandbox box;
        box.Write("D:\\SetupInfo\\Product.ini", "[Product]\nCompany=Calivo Ltd\nPackageName=Glyphwork\n[Glyphwork]\nSetupTitle=GW\n");
        box.Write("D:\\SetupInfo\\GW_Setup.ini",
                  std::string("[Software]\nCategory=Glyphwork\n[LogoName]\nValue=logo.bmp\n[Customization]\nCheckFlag=") + flag + "\n");
        box.Write("C:\\Windows\\KVFile.ini", "[Glyphwork]\nLogoName=old\nFontColor=1;2;3\n");
        SetupWizardState s;
        ReadPackageDescription(s, "");
        ProductKey = s.SetupTitle;
        InstallFolder = "C:\\";
        ASSERT_TRUE(PrepareInstallation(s, ""));
        TIniFile kv = KvFile();
        if (std::string(flag) == "1") {
            EXPECT_EQ(kv.ReadString("Glyphwork", "LogoName", ""), "logo.bmp");
            EXPECT_EQ(kv.ReadString("Glyphwork", "BackgroundColor", ""), "122;202;225");
            EXPECT_EQ(kv.ReadString("Glyphwork", "FontColor", ""), "0;0;192");
        } else {
            EXPECT_FALSE(kv.ValueExists("Glyphwork", "LogoName"));
            EXPECT_FALSE(kv.ValueExists("Glyphwork", "FontColor"));
        }
        EXPECT_EQ(kv.ReadString("Glyphwork", "CompanyName", ""), "Calivo Ltd");
        EXPECT_EQ(kv.ReadString("Glyphwork", "GlyphworkPath", ""), "C:\\Glyphwork");
        EXPECT_EQ(kv.ReadString("ClientPath", "GW", ""), "C:\\;Glyphwork");
    }
}

TEST(WizardRulesTest, AFolderThatCannotBeCreatedOrANameThatEscapesWritesNothing)
{
    const std::string lists = "[SourcePath]\n1=Default;\n[CopyPath]\n1=Dest_Path;\n";
    const std::string notRecordable = "\" of the package cannot be recorded in C:\\Windows\\KVFile.ini: ';' separates the fields of its record.";
    const std::string longTitle(256, 'x');
    struct Case {
        std::string destination, folderName, title, message, lists = "", setupTitle = "Tool";
    } cases[] = {
        // The parent of the destination does not exist: one level is created at a time.
        {"C:\\Missing\\Deeper\\", "", "Tool", "Can not create C:\\Missing\\Deeper\\Tool directory.\nNo such file or directory"},
        {"C:\\Apps\\", "..\\..\\Windows", "Tool", "The folder name \"..\\..\\Windows\" of the package is no relative folder path."},
        {"C:\\Apps\\", "", "..", "The product title \"..\" of the package is no folder name."},
        {"C:\\Apps\\", "", "Wid/get", "The product title \"Wid/get\" of the package is no folder name."},
        {"C:\\Apps\\", "", "Wid\\get", "The product title \"Wid\\get\" of the package is no folder name."},
        {"C:\\..\\..\\", "", "Tool", ""},
        // Titles that would name no folder of the package, or where the description file is not.
        {"C:\\Apps\\", "", "Tool", "The setup title \"..\" of the package is no folder name.", "", ".."},
        {"C:\\Apps\\", "", "Tool", "The setup title \".\" of the package is no folder name.", "", "."},
        {"C:\\Apps\\", "", "Tool", "The setup title \"Wid/get\" of the package is no folder name.", "", "Wid/get"},
        // Every part of the [ClientPath] record "base;sub path" is read back by splitting at ';'.
        {"C:\\Apps\\", "", "Wid;get", "The product title \"Wid;get" + notRecordable},
        {"C:\\Apps\\", "", ";Tool", "The product title \";Tool" + notRecordable},
        {"C:\\Apps\\", "Ven;dor", "Tool", "The folder name \"Ven;dor" + notRecordable},
        {"C:\\Ap;ps\\", "", "Tool",
         "The destination folder \"C:\\Ap;ps\\\" cannot be recorded in C:\\Windows\\KVFile.ini: ';' separates the fields of its record."},
        {"C:\\Apps\\", "", "Tool", "The setup title \"Wid;get" + notRecordable, "", "Wid;get"},
        // A title that no folder can be named.
        {"C:\\Apps\\", "", longTitle,
         "The product title \"" + longTitle + "\" of the package is longer than 255 characters, the longest folder name.", lists},
        {"C:\\Apps\\", "Vendor\\" + longTitle, "Tool",
         "The folder name \"Vendor\\" + longTitle + "\" of the package holds a name longer than 255 characters, the longest folder name."},
        // A refused package: not even its sub-folder is created.
        {"C:\\Apps\\", "Vendor", "Tool",
         "The package cannot be installed: [FileCopyList] 1: \"..\\evil.dll\" is not a relative path inside the package",
         lists + "[FileCopyList]\n1=..\\evil.dll;1;1\n"},
        // Checked against the product folder itself: C:\Apps\Tool\ and 87 more characters.
        {"C:\\Apps\\", "", "Tool",
         "The package cannot be installed: [CopyPath] 1 \"Dest_Path;\\" + std::string(87, 'x') +
             "\" gives the folder \"C:\\Apps\\Tool\\" + std::string(87, 'x') + "\" of 100 characters, longer than 99 characters",
         "[SourcePath]\n1=Default;\n[CopyPath]\n1=Dest_Path;\\" + std::string(87, 'x') + "\n"},
        // A title that fits a folder name but not the [CopyPath] slot it becomes part of.
        {"C:\\Apps\\", "", std::string(99, 'y'),
         "The package cannot be installed: [CopyPath] 1 \"Dest_Path;\" gives the folder \"C:\\Apps\\" + std::string(99, 'y') +
             "\" of 107 characters, longer than 99 characters",
         lists},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination + "|" + c.folderName + "|" + c.title + "|" + c.setupTitle);
        SetupSandbox box;
        box.Write("D:\\SetupInfo\\Product.ini", "[Product]\nPackageName=P\n[P]\nSetupTitle=" + c.setupTitle + "\n");
        if (IsPlainName(c.setupTitle + "_Setup.ini"))
            box.Write("D:\\SetupInfo\\" + c.setupTitle + "_Setup.ini",
                      "[Software]\nCategory=" + c.title + "\n[CopyFolderName]\nFolderName=" + c.folderName + "\n" + c.lists);
        fs::create_directories(box.Host("C:\\Apps"));
        SetupWizardState s;
        ReadPackageDescription(s, "");
        s.LauncherWindow = 77;
        ProductKey = s.SetupTitle;
        InstallFolder = c.destination;
        EXPECT_FALSE(PrepareInstallation(s, "Tool"));
        ASSERT_EQ(box.Launcher.Posted.size(), 1u);
        EXPECT_EQ(box.Launcher.Posted[0], (PostedMessage{77, LauncherMessage, LauncherFailed, 0}));
        EXPECT_FALSE(box.Exists("C:\\Windows\\KVFile.ini"));
        EXPECT_TRUE(fs::is_empty(box.Host("C:\\Apps")));
        EXPECT_FALSE(box.Exists("C:\\Ap;ps"));
        ASSERT_EQ(box.Ui.Boxes.size(), 1u);
        if (!c.message.empty()) {
            EXPECT_EQ(box.Ui.Boxes[0].Text, c.message);
        }
    }
}

// The installed record is rewritten in place, so a folder or a link where it goes is refused
// before anything is made or recorded; a link's file keeps its bytes.
TEST(WizardRulesTest, AnInstalledRecordThatIsNoFileIsRefusedBeforeAnythingIsMade)
{
    const std::string kv = "[ClientPath]\nHost=C:\\Apps;Host\n";
    struct Case {
        const char* what;
        std::function<void(SetupSandbox&)> arrange;
        const char* why;
    } cases[] = {
        {"a folder", [](SetupSandbox& box) { fs::create_directories(box.Host("C:\\Apps\\Tool\\Setup.ini")); }, "it is a folder"},
        {"a link to another record",
         [](SetupSandbox& box) {
             box.Write("C:\\Apps\\Other\\Setup.ini", "[Software]\nProduct_Name=Other\n");
             fs::create_directories(box.Host("C:\\Apps\\Tool"));
             fs::create_symlink("../Other/Setup.ini", box.Host("C:\\Apps\\Tool") / "Setup.ini");
         },
         "it is a link"},
        {"a link leading out of the sandbox",
         [](SetupSandbox& box) {
             WriteHostFile(box.Outside() / "Setup.ini", "outside");
             fs::create_directories(box.Host("C:\\Apps\\Tool"));
             fs::create_symlink(box.Outside() / "Setup.ini", box.Host("C:\\Apps\\Tool") / "Setup.ini");
         },
         "it leads out of the sandbox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupSandbox box;
        WritePackage(box);
        box.Write("C:\\Windows\\KVFile.ini", kv);
        fs::create_directories(box.Host("C:\\Apps"));
        c.arrange(box);
        const std::string before = TreeListing(box.Root());
        SetupWizardState s;
        ReadPackageDescription(s, "");
        s.LauncherWindow = 77;
        ProductKey = s.SetupTitle;
        InstallFolder = "C:\\Apps\\";
        EXPECT_FALSE(PrepareInstallation(s, "Tool"));
        ASSERT_EQ(box.Ui.Boxes.size(), 1u);
        EXPECT_EQ(box.Ui.Boxes[0].Text, std::string("The installation cannot be recorded in C:\\Apps\\Tool\\Setup.ini: ") + c.why + ".");
        EXPECT_EQ(box.Launcher.Posted, (std::vector<PostedMessage>{{77, LauncherMessage, LauncherFailed, 0}}));
        EXPECT_EQ(TreeListing(box.Root()), before);
        if (fs::exists(box.Outside() / "Setup.ini")) {
            EXPECT_EQ(ReadHostFile(box.Outside() / "Setup.ini"), "outside");
        }
    }
}

// A recording that fails once the folders are made says why: the reason of the first write that
// failed, which later writes must not wipe out, and nothing of the record is written after it.
TEST(WizardRulesTest, ARecordingThatFailsGivesItsReason)
{
    // An earlier installation's longer record: the first write (the version, from 1 to 21) makes
    // the file a byte longer, the next ones shorter. A disk that holds no more than the file's
    // present size refuses the first and would take the others.
    const std::string kv = "[Tool]\nCheckVersion=1\nProductName=Tool\n[ClientPath]\nTool=C:\\" + std::string(60, 'x') + ";Tool\n";
    struct Case {
        const char* what;
        std::function<void(SetupSandbox&)> arrange;
        long long diskHolds;   // bytes a written file may have; -1: any
        std::string box, kvAfter;
    } cases[] = {
        {"a full disk under KVFile.ini", [&](SetupSandbox&) {}, static_cast<long long>(kv.size()),
         "The installation cannot be recorded in C:\\Windows\\KVFile.ini: No space left on device.", kv},
    };
    struct NoDiskLimitAfter {
        ~NoDiskLimitAfter() { SetFileWriteFailureForTests(-1); }
    } noDiskLimitAfter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupSandbox box;
        WritePackage(box);
        box.Write("C:\\Windows\\KVFile.ini", kv);
        fs::create_directories(box.Host("C:\\Apps"));
        c.arrange(box);
        SetupWizardState s;
        ReadPackageDescription(s, "");
        s.LauncherWindow = 77;
        ProductKey = s.SetupTitle;
        InstallFolder = "C:\\Apps\\";
        SetFileWriteFailureForTests(c.diskHolds);
        EXPECT_FALSE(PrepareInstallation(s, "Tool"));
        SetFileWriteFailureForTests(-1);
        ASSERT_EQ(box.Ui.Boxes.size(), 1u);
        EXPECT_EQ(box.Ui.Boxes[0].Text, c.box);
        ASSERT_EQ(box.Launcher.Posted.size(), 1u);
        EXPECT_EQ(box.Launcher.Posted[0], (PostedMessage{77, LauncherMessage, LauncherFailed, 0}));
        EXPECT_EQ(box.Read("C:\\Windows\\KVFile.ini"), c.kvAfter);
    }
}

// The rewrites of KVFile.ini and of the installed record (each synced, with its folder) at the
// install step, in the copy and as the installer ends are made while the window is pumped: each
// waits, where it is made, until the window's loop has passed twice, which it does only when it
// is made off the window's thread while that thread pumps.
TEST(WizardRulesTest, StateRewritesAreMadeWhileTheWindowIsPumped)
{
    SetupSandbox box;
    WritePackage(box, "[SourcePath]\n1=Files;\n[CopyPath]\n1=Dest_Path;\n[FileCopyList]\n1=Tool.exe;1;1\n"
                      "[ProgramShortCut]\n1=Tool.exe;Tool;;;1\n");
    box.Write("D:\\Files\\Tool.exe", "tool");
    fs::create_directories(box.Host("C:\\Apps"));
    PassCountingUi ui;
    Services().Ui = &ui;
    SetupWizardState s;
    ReadPackageDescription(s, "");
    ProductKey = s.SetupTitle;
    InstallFolder = "C:\\Apps\\";
    // Before the window's pages: made where it is asked.
    ASSERT_EQ(SharedState::WriteSetupProcessId(4321), "");

    const std::thread::id window = std::this_thread::get_id();
    int pumped = 0, notPumped = 0;
    SetFileWriteHookForTests([&] {
        if (std::this_thread::get_id() == window) return;   // a folder, a copied file
        ++(PumpedMeanwhile(ui, 2) ? pumped : notPumped);
    });
    struct NoHookAfter {
        ~NoHookAfter() { SetFileWriteHookForTests(nullptr); }
    } noHookAfter;
    ASSERT_TRUE(PrepareInstallation(s, "Tool Icons"));
    InstallInputs in = FixtureInputs();
    in.InstalledPath.clear();
    ASSERT_TRUE(CopyEngine(in).Run());
    EndSetupProcessId(0, true);
    EXPECT_EQ(notPumped, 0);
    // KVFile.ini: three entries at the step and the running installer's taken out at the end; the
    // record: three entries at the step, then the copy's folder table and its file; the shortcut,
    // its folder's entry and its own in the record.
    EXPECT_EQ(pumped, 3 + 1 + 3 + 2 + 3);
    TIniFile kv = KvFile();
    EXPECT_EQ(kv.ReadString("ClientPath", "Tool", ""), "C:\\Apps;Tool");
    EXPECT_FALSE(kv.ValueExists("SetupInfo", "SetupProcessID"));
    EXPECT_EQ(IniAt(RecordIniPath).ReadString("FileCopyList", "1", ""), "Tool.exe;1;1");
    EXPECT_EQ(box.Read("C:\\Apps\\Tool\\Tool.exe"), "tool");
    EXPECT_TRUE(ui.Boxes.empty());
}

} // namespace
