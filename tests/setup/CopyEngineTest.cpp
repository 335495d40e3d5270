// The install sequence over a package that uses every list row, compared with golden copies; and
// packages that try to reach outside the installation.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "platform/file/AtomicFile.h"
#include "platform/file/HeldFile.h"
#include "setup/rules/SetupState.h"

namespace fs = std::filesystem;

namespace {

std::string Replace(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The hex of a 1024-byte registry buffer that starts with `text`.
std::string Hex1024(const std::string& text)
{
    std::string out;
    char buf[4];
    for (size_t i = 0; i < 1024; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
        out += (i ? "," : "") + std::string(buf);
    }
    return out;
}

std::string Link(const std::string& name, const std::string& target, const std::string& hostTarget)
{
    std::string windows = Replace(target, "\\", "\\\\");
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nComment=" + windows + "\nExec=\"<root>/C/Apps/Tool/" +
           hostTarget + "\"\nPath=<root>/C/Apps/Tool\nX-Windows-Target=" + windows +
           "\nX-Windows-WorkingDirectory=C:\\\\Apps\\\\Tool\\\\\nX-Windows-ShowCommand=5\n";
}

const char* const kGoldenRecord =
    "[Software]\r\nProduct_Name=Tool\r\n\r\n[ClientPath]\r\nPath=C:\\Apps\\Tool\r\n\r\n"
    "[CurrentVersion]\r\nFolderName=Tool\r\n\r\n"
    "[CopyPath]\r\n1=Dest_Path;\r\n2=Sys_Path;\r\n3=Dest_Path;\\Bin;\r\n4=Win_Path;\\Fonts\r\n5=Elsewhere;\\x\r\n\r\n"
    "[FileCopyList]\r\n"
    "1=Tool.exe;1;2\r\n2=Setup.txt;1;1\r\n3=core.dll;2;2\r\n4=Server.exe;3;2\r\n5=RegAsm.exe;1;2\r\n6=Net.dll;1;2\r\n"
    "7=Pastline.chm;1;3\r\n8=Samples;8;5\r\n9=Fonts;8;6\r\n10=x1.txt;1;6\r\n11=x2.txt;1;6\r\n12=Old.dat;1;4\r\n"
    "13=Keep.cfg;1;2\r\n14=deep.txt;4;7\r\n\r\n"
    "[DllRegistryList]\r\n1=core.dll;2\r\n2=Keep.cfg;1\r\n\r\n"   // also the file an earlier installation left
    "[ProgramRegistryList]\r\n1=Server.exe;3\r\n2=Tool.exe;1\r\n\r\n"   // renumbered past the one not started
    "[AsmRegisterList]\r\n1=Net.dll;1\r\n\r\n"
    "[RegistryList]\r\n"
    "1=2;Software\\Vendor\\Tool;Name;3;Hello\r\n2=3;Software\\Vendor\\Tool;Count;2;42\r\n"
    "3=9;Software\\Vendor\\Tool;SetupPath;2;7\r\n4=1;Tool.File\\shell\\open\\command;GlyphworkPath;3;\r\n"
    "5=2;Software\\Vendor\\Tool;CompanyName;3;\r\n6=2;Software\\Vendor\\Tool;Blob;1;AB\r\n"
    "7=2;Software\\Vendor\\Tool;Exp;5;%ProgramFiles%\r\n8=2;Software\\Vendor\\Tool;Other;7;x\r\n"   // no gap
    "9=2;Software\\Vendor\\Tool;LogoName;3;\r\n\r\n"                                   // for type 4
    "[UnInstall_Info]\r\nProgDir=C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Tool Folder\r\n"
    "DesktopDir=C:\\Users\\Public\\Desktop\r\n\r\n"
    "[ProgramShortCut]\r\n1=Tool.exe;Tool;;;1\r\n2=Readme.txt;Read Me;Docs;;1\r\n3=Tool.exe;Calivo Tool;Docs;More;1\r\n\r\n"
    "[DesktopShortCut]\r\n1=Tool.exe;Tool Desk;;;1\r\n2=Setup.txt;Setup Notes;Sub;;1\r\n";

TEST(CopyEngineTest, APackageUsingEveryListRowInstallsAsTheGoldenCopy)
{
    SetupSandbox box;
    PreparePackage(box);
    CopyEngine engine(FixtureInputs());
    ASSERT_TRUE(engine.Run());

    EXPECT_EQ(box.Read(RecordIniPath), kGoldenRecord);

    const std::string menu = "ProgramData/Microsoft/Windows/Start Menu/Programs/Tool Folder";
    std::string golden =
        "Apps/\nApps/Tool/\nApps/Tool/Bin/\nApps/Tool/Bin/Server.exe = file Server.exe\n"
        "Apps/Tool/Fonts/\nApps/Tool/Fonts/f.ttf = font\n"
        "Apps/Tool/Keep.cfg = kept by the user\n"         // an existing target is kept
        "Apps/Tool/Net.dll = file Net.dll\nApps/Tool/Old.dat = old data\n"
        "Apps/Tool/Pastline.chm = help in English\n"      // language "0": the English variant
        "Apps/Tool/Readme.txt = read me\nApps/Tool/RegAsm.exe = file RegAsm.exe\n"
        "Apps/Tool/Samples/\nApps/Tool/Samples/Nested/\nApps/Tool/Samples/Nested/b.txt = sample b\n"
        "Apps/Tool/Samples/a.txt = sample a\n"            // the empty "Hollow" subfolder is not made
        "Apps/Tool/Setup.ini = " + std::string(kGoldenRecord) + "\n"
        "Apps/Tool/Setup.txt = setup notes\nApps/Tool/Tool.exe = file Tool.exe\n"
        "Apps/Tool/UnInstall.exe = file UnInstall.exe\nApps/Tool/x1.txt = extra 1\nApps/Tool/x2.txt = extra 2\n"
        "Old/\nOld/Tool/\nOld/Tool/Old.dat = old data\nProgram Files/\nProgramData/\nProgramData/Microsoft/\n"
        "ProgramData/Microsoft/Windows/\nProgramData/Microsoft/Windows/Start Menu/\n"
        "ProgramData/Microsoft/Windows/Start Menu/Programs/\n" +
        menu + "/\n" + menu + "/Docs/\n" + menu + "/Docs/More/\n" +
        menu + "/Docs/More/Calivo Tool.lnk = " + Link("Calivo Tool", "C:\\Apps\\Tool\\Tool.exe", "Tool.exe") + "\n" +
        menu + "/Docs/Read Me.lnk = " + Link("Read Me", "C:\\Apps\\Tool\\Readme.txt", "Readme.txt") + "\n" +
        menu + "/Tool.lnk = " + Link("Tool", "C:\\Apps\\Tool\\Tool.exe", "Tool.exe") + "\n" +
        "Users/\nUsers/Public/\nUsers/Public/Desktop/\n"
        "Users/Public/Desktop/Setup Notes.lnk = " + Link("Setup Notes", "C:\\Apps\\Tool\\Setup.txt", "Setup.txt") + "\n" +
        "Users/Public/Desktop/Tool Desk.lnk = " + Link("Tool Desk", "C:\\Apps\\Tool\\Tool.exe", "Tool.exe") + "\n" +
        "Users/User/\nUsers/User/Desktop/\nWindows/\nWindows/Fonts/\nWindows/Fonts/deep.txt = deep\n"
        "Windows/System32/\nWindows/System32/core.dll = file core.dll\n";
    EXPECT_EQ(Replace(TreeListing(box.Root() / "C"), box.Root().string(), "<root>"), golden);

    const std::string vendor = "[HKEY_CURRENT_USER\\Software\\Vendor\\Tool]\n";
    EXPECT_EQ(box.Registry.Text(),
              "; registry of the installer sandbox\n"
              "\n[HKEY_CLASSES_ROOT\\Tool.File]\n\n[HKEY_CLASSES_ROOT\\Tool.File\\shell]\n"
              "\n[HKEY_CLASSES_ROOT\\Tool.File\\shell\\open]\n\n[HKEY_CLASSES_ROOT\\Tool.File\\shell\\open\\command]\n"
              "@=\"\\\"C:\\\\Apps\\\\Tool\\\\Glyphwork.exe\\\" \\\"%1\\\"\"\n"
              "\n[HKEY_CURRENT_USER\\Environment]\n\"Path\"=hex(7):43,3a,5c,41,00,43,3a,5c,54,6f,6f,6c,00,00\n"
              "\n[HKEY_CURRENT_USER\\Software]\n\n[HKEY_CURRENT_USER\\Software\\Vendor]\n\n" + vendor +
              "\"Name\"=\"Hello\"\n\"CompanyName\"=\"Acme\"\n\"Blob\"=hex(3):" + Hex1024("AB") + "\n"
              "\"Exp\"=hex(2):" + Hex1024("%ProgramFiles%") + "\n\"LogoName\"=\"Tool.jpg\"\n"
              "\n[HKEY_LOCAL_MACHINE\\Software]\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft]\n"
              "\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows]\n"
              "\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion]\n"
              "\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall]\n"
              "\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool]\n"
              "\"DisplayName\"=\"Tool V 2.5\"\n\"DisplayVersion\"=\"V 2.5\"\n"
              "\"DisplayIcon\"=\"C:\\\\Apps\\\\Tool\\\\Tool.exe\"\n\"UninstallString\"=\"C:\\\\Apps\\\\Tool\\\\UnInstall.exe\"\n"
              "\n[HKEY_LOCAL_MACHINE\\Software\\Vendor]\n\n[HKEY_LOCAL_MACHINE\\Software\\Vendor\\Tool]\n"
              "\"Count\"=dword:0000002a\n\"D:\\\\Setup.exe\"=dword:00000007\n");

    // Registration: run as argument lists, whether this installation wrote the file or found it.
    EXPECT_EQ(box.Processes.CommandLines(),
              (std::vector<std::string>{"Regsvr32 /s C:\\Windows\\System32\\core.dll", "Regsvr32 /s C:\\Apps\\Tool\\Keep.cfg",
                                        "C:\\Apps\\Tool\\Bin\\Server.exe /RegServer", "C:\\Apps\\Tool\\Tool.exe /RegServer",
                                        "C:\\Apps\\Tool\\RegAsm.exe C:\\Apps\\Tool\\Net.dll"}));
    EXPECT_EQ(box.Processes.Commands[0].HostProgram, box.Root() / "C/Windows/System32/Regsvr32.exe");
    EXPECT_EQ(box.Processes.Commands[4].Arguments, (std::vector<std::string>{"C:\\Apps\\Tool\\Net.dll"}));
    ASSERT_EQ(box.Ui.Boxes.size(), 1u);
    EXPECT_EQ(box.Ui.Boxes[0].Text, "Unable to register : C:\\Apps\\Tool\\Absent.exe");
    EXPECT_TRUE(box.Launcher.Posted.empty());
    EXPECT_TRUE(TreeListing(box.Outside()).empty());
}

TEST(CopyEngineTest, LanguageVariantsProgressAndTheLaterPackages)
{
    SetupSandbox box;
    PreparePackage(box, "[SourcePath]\n1=Help;\n2=Historical;\n[CopyPath]\n1=Dest_Path;\n"
                        "[FileCopyList]\n1=Pastline.chm;1;1\n2=RUDEZ.pdf;1;1\n3=Gone.txt;1;2\n");
    box.Write("D:\\Help\\RUDEZ_English.pdf", "pdf");
    SelectedLanguage = "German";
    struct Recorder : InstallProgress {
        std::vector<std::string> Status;
        int Max = -1;
        void SetMax(int m) override { Max = m; }
        void SetStatus(const std::string& s) override { Status.push_back(s); }
    } progress;
    InstallInputs in = FixtureInputs();
    in.PackageName = "Pastline";
    in.InstalledPath = "";   // "Historical" entries are skipped without a word
    CopyEngine engine(in, &progress);
    ASSERT_TRUE(engine.Run());
    EXPECT_EQ(box.Read("C:\\Apps\\Tool\\Pastline.chm"), "help in German");
    EXPECT_EQ(box.Read("C:\\Apps\\Tool\\RUDEZ.pdf"), "pdf");   // no German variant: the English one
    EXPECT_EQ(IniAt(RecordIniPath).ReadSectionValues("FileCopyList"),
              (std::vector<std::pair<std::string, std::string>>{
                  {"1", "Pastline.chm;1;1"}, {"2", "RUDEZ.pdf;1;1"}, {"3", "OLEServer.cfg;3;1"}}));
    EXPECT_EQ(progress.Status, (std::vector<std::string>{"C:\\Apps\\Tool\\Pastline.chm", "C:\\Apps\\Tool\\RUDEZ.pdf", "", ""}));
    EXPECT_TRUE(box.Ui.Boxes.empty());
}

TEST(CopyEngineTest, AFailedCopyIsReportedStopsTheListAndSkipsRegistration)
{
    SetupSandbox box;
    PreparePackage(box, "[SourcePath]\n1=Files;\n[CopyPath]\n1=Dest_Path;\n"
                        "[FileCopyList]\n1=Tool.exe;1;1\n2=Missing.exe;1;1\n3=core.dll;1;1\n"
                        "[DllRegistryList]\n1=Tool.exe;1\n[ProgramShortCut]\n1=Tool.exe;Tool;;;1\n");
    InstallInputs in = FixtureInputs();
    in.LauncherWindow = 4242;
    CopyEngine engine(in);
    EXPECT_FALSE(engine.Run());
    EXPECT_TRUE(box.Exists("C:\\Apps\\Tool\\Tool.exe"));
    EXPECT_FALSE(box.Exists("C:\\Apps\\Tool\\core.dll"));
    EXPECT_EQ(IniAt(RecordIniPath).ReadSectionValues("FileCopyList"),
              (std::vector<std::pair<std::string, std::string>>{{"1", "Tool.exe;1;1"}}));
    EXPECT_FALSE(IniAt(RecordIniPath).SectionExists("DllRegistryList"));
    EXPECT_TRUE(box.Processes.CommandLines().empty());
    EXPECT_FALSE(box.Registry.KeyExists(RegRoot::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool"));
    EXPECT_EQ(box.Launcher.Posted, (std::vector<PostedMessage>{{4242, 0x41E, 10, 0}}));
    ASSERT_EQ(box.Ui.Boxes.size(), 1u);
    // The designed sentence, then the file and the reason.
    EXPECT_EQ(box.Ui.Boxes[0].Text, "Copy file ToolPack fail, please reinstall after restart the computer !!\n"
                                    "D:\\Files\\Missing.exe: No such file or directory");

    // A copy that fails in the middle of a folder tree is not counted as copied either.
    SetupSandbox second;
    PreparePackage(second, "[SourcePath]\n1=Tree;\n[CopyPath]\n1=Dest_Path;\n[FileCopyList]\n1=Samples;8;1\n");
    fs::create_directories(second.Host("C:\\Apps\\Tool\\Samples\\a.txt\\inside"));   // a folder where a file goes
    CopyEngine tree(FixtureInputs());
    EXPECT_FALSE(tree.Run());
    EXPECT_FALSE(IniAt(RecordIniPath).SectionExists("FileCopyList"));
    ASSERT_EQ(second.Ui.Boxes.size(), 1u);
}

// Files under the copy's hidden names that a killed run left (where the file system gives the
// copy no unnamed file, or in the instant one is named over an existing target) go at the next
// copy into their folder; one that a running installer still holds stays, and so does a file of
// the package's own that merely looks alike.
TEST(CopyEngineTest, TemporariesThatAKilledRunLeftGoAndHeldOnesStay)
{
    SetupSandbox box;
    PreparePackage(box, "[SourcePath]\n1=Files;\n2=Tree;\n[CopyPath]\n1=Dest_Path;\n"
                        "[FileCopyList]\n1=Tool.exe;1;1\n2=Samples;8;2\n");
    const std::vector<std::string> left = {"C:\\Apps\\Tool\\.Tool.exe.~setup-Ab12Cd",
                                           "C:\\Apps\\Tool\\Samples\\.a.txt.~setup-Zz9Yy8"};
    for (const std::string& name : left) box.Write(name, "cut");
    box.Write("C:\\Apps\\Tool\\.Tool.exe.~setup-short", "not six letters or digits: not a copy's");
    std::string held = box.Host("C:\\Apps\\Tool\\.Other.dll.~setup-XXXXXX").string();
    fs::create_directories(fs::path(held).parent_path());
    const int holder = CreateHeldFile(held);
    ASSERT_GE(holder, 0);

    ASSERT_TRUE(CopyEngine(FixtureInputs()).Run());
    for (const std::string& name : left) EXPECT_FALSE(box.Exists(name)) << name;
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(box.Exists("C:\\Apps\\Tool\\.Tool.exe.~setup-short"));
    EXPECT_EQ(box.Read("C:\\Apps\\Tool\\Tool.exe"), "file Tool.exe");
    EXPECT_EQ(box.Read("C:\\Apps\\Tool\\Samples\\a.txt"), "sample a");
    ::close(holder);
}

TEST(CopyEngineTest, HostileListsAreRefusedBeforeAnythingIsWritten)
{
    const std::string base = "[SourcePath]\n1=Files;\n2=..\\..\\outside;\n[CopyPath]\n1=Dest_Path;\n";
    std::string tooMany = "[SourcePath]\n1=Files;\n[CopyPath]\n";
    for (int i = 1; i <= 20; ++i) tooMany += std::to_string(i) + "=Dest_Path;\n";
    // Links in the package's sources, at any depth: refused when they lead out of the package or
    // when the copy would meet them (it never follows one).
    auto link = [](const char* at, const char* to) {
        return [=](SetupSandbox& b) {
            fs::create_directories(b.Host(at).parent_path());
            fs::create_symlink(to, b.Host(at));
        };
    };
    auto linkOut = [](const char* at) {
        return [=](SetupSandbox& b) {
            WriteHostFile(b.Outside() / "secret.txt", "secret");
            fs::create_directories(b.Host(at).parent_path());
            fs::create_symlink(b.Outside(), b.Host(at));
        };
    };
    const std::string tree = "[SourcePath]\n1=Files;\n2=Tree;\n3=Pack;\n[CopyPath]\n1=Dest_Path;\n[FileCopyList]\n1=Tool.exe;1;1\n";
    struct Case {
        std::string ini;
        const char* reason;
        std::function<void(SetupSandbox&)> arrange = [](SetupSandbox&) {};
    } cases[] = {
        {tree + "2=secret.txt;1;1\n", "2: \"D:\\Files\\secret.txt\" leads out of the package",
         [](SetupSandbox& b) {
             WriteHostFile(b.Outside() / "secret.txt", "secret");
             fs::create_symlink(b.Outside() / "secret.txt", b.Host("D:\\Files\\secret.txt"));
         }},
        {tree + "2=Samples;8;2\n", "2: \"D:\\Tree\\Samples\\Nested\\Out\" is a link", linkOut("D:\\Tree\\Samples\\Nested\\Out")},
        {tree + "2=Linked;8;2\n", "2: \"D:\\Tree\\Linked\" leads out of the package", linkOut("D:\\Tree\\Linked")},
        {tree, "1: \"D:\\Files\\Tool.exe\" leads out of the package",   // a source folder leading out
         [](SetupSandbox& b) {
             fs::rename(b.Host("D:\\Files"), b.Outside() / "Files");
             fs::create_symlink(b.Outside() / "Files", b.Host("D:\\Files"));
         }},
        // Links that stay inside the package, where the copy would stop at them.
        {tree + "2=Extras;9;3\n", "2: \"D:\\Pack\\Extras\\Fonts\\z.ttf\" is a link",
         link("D:\\Pack\\Extras\\Fonts\\z.ttf", "f.ttf")},
        {tree + "2=Alias.exe;1;1\n", "2: \"D:\\Files\\Alias.exe\" is a link", link("D:\\Files\\Alias.exe", "Tool.exe")},
        // Files named as the installer's own hidden files, which a later installation removes.
        {tree + "2=Samples;8;2\n", "2: \"D:\\Tree\\Samples\\Nested\\.b.txt.~setup-Ab12Cd\" is named as a temporary file of the installer",
         [](SetupSandbox& b) { b.Write("D:\\Tree\\Samples\\Nested\\.b.txt.~setup-Ab12Cd", "b"); }},
        {tree + "2=.reserve.~calivo-Ab12Cd;1;1\n", "2: \"D:\\Files\\.reserve.~calivo-Ab12Cd\" is named as a temporary file of the installer"},
        {tree + "2=Samples;8;2\n", "2: \"D:\\Tree\\Samples\\.Setup.ini.~calivo-Qw3Er4\" is named as a temporary file of the installer",
         [](SetupSandbox& b) { b.Write("D:\\Tree\\Samples\\.Setup.ini.~calivo-Qw3Er4", "a rewrite's, by its name"); }},
        {tree + "2=Samples;8;2\n", "2: \"D:\\Tree\\Samples\\pipe\" is neither a file nor a folder",
         [](SetupSandbox& b) { ::mkfifo(b.Host("D:\\Tree\\Samples\\pipe").c_str(), 0600); }},
        {base + "[FileCopyList]\n1=..\\..\\Windows\\evil.dll;1;1\n", "not a relative path"},
        {base + "[FileCopyList]\n1=C:\\Windows\\evil.dll;1;1\n", "not a relative path"},
        {base + "[FileCopyList]\n1=Tool.exe;25;1\n", "destination code"},
        {base + "[FileCopyList]\n1=Tool.exe;x;1\n", "destination code"},
        {base + "[FileCopyList]\n1=Tool.exe;1;-1\n", "source code"},
        {base + "[FileCopyList]\n1=Tool.exe;0;1\n", "not a slot"},
        {base + "[FileCopyList]\n1=Tool.exe;3;1\n", "names no [CopyPath] entry"},
        {base + "[FileCopyList]\n1=passwd;1;2\n", "not a folder of the package"},
        {"[SourcePath]\n1=Files;\n[CopyPath]\n1=Dest_Path;\\..\\..\\..\\Windows\n[FileCopyList]\n1=Tool.exe;1;1\n",
         "[CopyPath] 1"},
        {"[SourcePath]\n1=Files;\n[CopyPath]\n1=Nowhere;\\x\n[FileCopyList]\n1=Tool.exe;1;1\n", "[CopyPath] 1"},
        {"[SourcePath]\n1=Files;\n[CopyPath]\n1=Dest_Path;\\" + std::string(90, 'x') + "\n[FileCopyList]\n1=Tool.exe;1;1\n",
         "longer than 99"},
        {tooMany + "[FileCopyList]\n1=Tool.exe;1;1\n", "more than 19"},
        // Names that would split the ';'-separated entries of the installed record.
        {tree + "2=Extras;9;3\n", "2: the name \"D:\\Pack\\Extras\\Read;me.txt\" holds ';'",
         [](SetupSandbox& b) { WriteHostFile(b.Host("D:\\Pack\\Extras\\Read;me.txt"), "read me"); }},
        // A name that the record cannot hold as written, refused before the folder is copied.
        {tree + "2=Extras;9;3\n", "2: the name \"D:\\Pack\\Extras\\Read\nme.txt\" cannot be recorded in Setup.ini: an INI value cannot hold a line break",
         [](SetupSandbox& b) { WriteHostFile(b.Host("D:\\Pack\\Extras\\Read\nme.txt"), "read me"); }},
        {base + "[ProgramShortCut]\n1=Tool.exe;Calivo;;;1\n", "1: the shortcut name \"Calivo;Tool\" holds ';'",
         [](SetupSandbox&) { ShortcutProgram = "Calivo;Tool"; }},
        {base + "[DllRegistryList]\n1=..\\..\\evil.dll;1\n", "[DllRegistryList] 1"},
        {base + "[AsmRegisterList]\n1=Net.dll;9\n", "[AsmRegisterList] 1"},
        {base + "[ProgramShortCut]\n1=Tool.exe;Tool;..\\..;;1\n", "not a folder name"},
        {base + "[DesktopShortCut]\n1=Tool.exe;..\\Startup\\Tool;;;1\n", "not a shortcut name"},
        {"[SourcePath]\n1=Historical;\n[CopyPath]\n1=Dest_Path;\n[FileCopyList]\n1=Old.dat;1;1\n",
         "recorded installation"},
    };
    for (const auto& c : cases) {
        SetupSandbox box;
        PreparePackage(box, c.ini);
        c.arrange(box);
        std::string before = TreeListing(box.Root());
        InstallInputs in = FixtureInputs();
        in.InstalledPath = "C:\\..\\..;outside";
        in.LauncherWindow = 7;
        CopyEngine engine(in);
        EXPECT_FALSE(engine.Run()) << c.ini;
        EXPECT_EQ(TreeListing(box.Root()), before) << c.ini;   // not even the record changed
        ASSERT_EQ(box.Ui.Boxes.size(), 1u) << c.ini;
        EXPECT_NE(box.Ui.Boxes[0].Text.find("The package cannot be installed: "), std::string::npos);
        EXPECT_NE(box.Ui.Boxes[0].Text.find(c.reason), std::string::npos) << box.Ui.Boxes[0].Text;
        EXPECT_EQ(box.Launcher.Posted, (std::vector<PostedMessage>{{7, 0x41E, 10, 0}}));
        EXPECT_TRUE(box.Processes.CommandLines().empty());
    }
}

// Links in the package that the copy passes through inside the package, or never reads, install
// as before.
TEST(CopyEngineTest, LinksInThePackageThatTheCopyNeverMeetsStillInstall)
{
    SetupSandbox box;
    PreparePackage(box, "[SourcePath]\n1=Files;\n2=Tree;\n3=Linked;\n4=Other;\n[CopyPath]\n1=Dest_Path;\n"
                        "[FileCopyList]\n1=Tool.exe;1;3\n2=Alias.exe;1;1\n3=Tool.exe;1;4\n4=Samples;8;2\n");
    fs::create_directory_symlink("Files", box.Host("D:\\Linked"));                // a source folder
    fs::create_symlink("Tool.exe", box.Host("D:\\Files\\Alias.exe"));             // its target is there already
    box.Write("C:\\Apps\\Tool\\Alias.exe", "installed before");
    fs::create_directories(box.Host("D:\\Other"));
    fs::create_symlink("../Files/Tool.exe", box.Host("D:\\Other\\Tool.exe"));     // its target entry 1 writes
    fs::rename(box.Host("D:\\Tree\\Samples"), box.Host("D:\\Tree\\Real"));
    fs::create_directory_symlink("Real", box.Host("D:\\Tree\\Samples"));         // a folder copied whole
    CopyEngine engine(FixtureInputs());
    ASSERT_TRUE(engine.Run());
    EXPECT_TRUE(box.Ui.Boxes.empty());
    EXPECT_EQ(box.Read("C:\\Apps\\Tool\\Tool.exe"), "file Tool.exe");
    EXPECT_EQ(box.Read("C:\\Apps\\Tool\\Alias.exe"), "installed before");
    EXPECT_EQ(box.Read("C:\\Apps\\Tool\\Samples\\Nested\\b.txt"), "sample b");
    EXPECT_EQ(IniAt(RecordIniPath).ReadSection("FileCopyList").size(), 4u);
}

TEST(CopyEngineTest, LinksNeverLeadTheCopyOutOfTheInstallation)
{
    // A link inside the package's tree, put there after the package was checked.
    {
        SetupSandbox box;
        PreparePackage(box, "[SourcePath]\n1=Tree;\n[CopyPath]\n1=Dest_Path;\n[FileCopyList]\n1=Samples;8;1\n");
        WriteHostFile(box.Outside() / "secret.txt", "secret");
        fs::create_symlink(box.Outside() / "secret.txt", box.Host("D:\\Tree\\Samples\\z-link.txt"));
        CopyEngine engine(FixtureInputs());
        EXPECT_FALSE(engine.CopyFolderTree("D:\\Tree\\Samples", "C:\\Apps\\Tool\\Samples"));
        EXPECT_FALSE(box.Exists("C:\\Apps\\Tool\\Samples\\z-link.txt"));
        ASSERT_EQ(box.Ui.Boxes.size(), 1u);
        EXPECT_EQ(box.Ui.Boxes[0].Text, "Copy file ToolPack fail, please reinstall after restart the computer !!\n"
                                        "D:\\Tree\\Samples\\z-link.txt: neither a file nor a folder");
    }
    // A link in the destination, put there before the installation.
    {
        SetupSandbox box;
        PreparePackage(box, "[SourcePath]\n1=Files;\n2=Tree;\n[CopyPath]\n1=Dest_Path;\n2=Dest_Path;\\Bin\n"
                            "[FileCopyList]\n1=Tool.exe;2;1\n");
        fs::create_directory_symlink(box.Outside(), box.Host("C:\\Apps\\Tool\\Bin"));
        CopyEngine engine(FixtureInputs());
        EXPECT_FALSE(engine.Run());
        EXPECT_TRUE(TreeListing(box.Outside()).empty());
    }
    {
        SetupSandbox box;
        PreparePackage(box, "[SourcePath]\n1=Tree;\n[CopyPath]\n1=Dest_Path;\n[FileCopyList]\n1=Samples;8;1\n");
        fs::create_directories(box.Host("C:\\Apps\\Tool\\Samples"));
        fs::create_directory_symlink(box.Outside(), box.Host("C:\\Apps\\Tool\\Samples\\Nested"));
        WriteHostFile(box.Outside() / "b.txt", "outside");
        CopyEngine engine(FixtureInputs());
        EXPECT_FALSE(engine.Run());
        EXPECT_EQ(ReadHostFile(box.Outside() / "b.txt"), "outside");
    }
    // A folder copy replaces what is there: an older file, and a link in a file's place (the link
    // goes, what it leads to stays), with nothing hidden left beside them.
    {
        SetupSandbox box;
        PreparePackage(box, "[SourcePath]\n1=Tree;\n[CopyPath]\n1=Dest_Path;\n[FileCopyList]\n1=Samples;8;1\n");
        box.Write("C:\\Apps\\Tool\\Samples\\a.txt", "older sample");
        WriteHostFile(box.Outside() / "b.txt", "outside");
        fs::create_directories(box.Host("C:\\Apps\\Tool\\Samples\\Nested"));
        fs::create_symlink(box.Outside() / "b.txt", box.Host("C:\\Apps\\Tool\\Samples\\Nested\\b.txt"));
        ASSERT_TRUE(CopyEngine(FixtureInputs()).Run());
        EXPECT_EQ(box.Read("C:\\Apps\\Tool\\Samples\\a.txt"), "sample a");
        EXPECT_FALSE(fs::is_symlink(box.Host("C:\\Apps\\Tool\\Samples\\Nested\\b.txt")));
        EXPECT_EQ(box.Read("C:\\Apps\\Tool\\Samples\\Nested\\b.txt"), "sample b");
        EXPECT_EQ(ReadHostFile(box.Outside() / "b.txt"), "outside");
        EXPECT_EQ(TreeListing(box.Host("C:\\Apps\\Tool\\Samples")),
                  "Nested/\nNested/b.txt = sample b\na.txt = sample a\n");
    }
}

// Components found in place are registered, but never through a link and never a program that
// every user may change.
TEST(CopyEngineTest, ComponentsFoundInPlaceAreRegisteredButNoLinkIsFollowed)
{
    struct Case {
        const char* list;
        std::function<void(SetupSandbox&)> arrange;
        std::vector<std::string> started;
        const char* refused;   // the path of the "Unable to register" box; empty: none
    } cases[] = {
        {"[DllRegistryList]\n1=old.dll;1\n", [](SetupSandbox&) {}, {"Regsvr32 /s C:\\Apps\\Tool\\old.dll"}, ""},
        {"[DllRegistryList]\n1=old.dll;1\n",
         [](SetupSandbox& b) { fs::create_symlink(b.Outside() / "evil.dll", b.Host("C:\\Apps\\Tool") / "old.dll"); }, {},
         "C:\\Apps\\Tool\\old.dll"},
        {"[ProgramRegistryList]\n1=Old.exe;1\n", [](SetupSandbox& b) { b.Write("C:\\Apps\\Tool\\Old.exe", "left"); },
         {"C:\\Apps\\Tool\\Old.exe /RegServer"}, ""},
        {"[ProgramRegistryList]\n1=Lib\\Old.exe;1\n",
         [](SetupSandbox& b) {
             WriteHostFile(b.Outside() / "Old.exe", "outside");
             fs::create_directory_symlink(b.Outside(), b.Host("C:\\Apps\\Tool") / "Lib");
         },
         {}, "C:\\Apps\\Tool\\Lib\\Old.exe"},
        {"[ProgramRegistryList]\n1=Old.exe;1\n",
         [](SetupSandbox& b) {
             fs::permissions(b.Write("C:\\Apps\\Tool\\Old.exe", "left"), fs::perms::others_write, fs::perm_options::add);
         },
         {}, "C:\\Apps\\Tool\\Old.exe"},
        {"[AsmRegisterList]\n1=Old.dll;1\n", [](SetupSandbox& b) { b.Write("C:\\Apps\\Tool\\RegAsm.exe", "left"); },
         {"C:\\Apps\\Tool\\RegAsm.exe C:\\Apps\\Tool\\Old.dll"}, ""},
        {"[AsmRegisterList]\n1=Old.dll;1\n",
         [](SetupSandbox& b) {
             WriteHostFile(b.Outside() / "RegAsm.exe", "outside");
             fs::create_symlink(b.Outside() / "RegAsm.exe", b.Host("C:\\Apps\\Tool") / "RegAsm.exe");
         },
         {}, "C:\\Apps\\Tool\\RegAsm.exe"},
    };
    for (const Case& c : cases) {
        SetupSandbox box;
        PreparePackage(box, std::string("[SourcePath]\n1=Files;\n[CopyPath]\n1=Dest_Path;\n") + c.list);
        c.arrange(box);
        CopyEngine engine(FixtureInputs());
        ASSERT_TRUE(engine.Run()) << c.list;
        EXPECT_EQ(box.Processes.CommandLines(), c.started) << c.list;
        std::string section = std::string(c.list).substr(1, std::string(c.list).find(']') - 1);
        EXPECT_EQ(IniAt(RecordIniPath).ReadSection(section).size(), c.started.size()) << c.list;
        if (*c.refused) {
            ASSERT_EQ(box.Ui.Boxes.size(), 1u) << c.list;
            EXPECT_EQ(box.Ui.Boxes[0].Text, std::string("Unable to register : ") + c.refused);
        } else {
            EXPECT_TRUE(box.Ui.Boxes.empty()) << c.list;
        }
    }
}

TEST(CopyEngineTest, RegistryBuffersNeverOverflow)
{
    const std::string fits(1023, 'a'), tooLong(1024, 'a');
    struct Case {
        std::string list;
        int recorded;   // entries of [RegistryList] in the record
        bool refused;
    } cases[] = {
        {"1=2;K;Bin;1;" + fits + "\n2=2;K;Next;3;x\n", 2, false},
        {"1=2;K;Bin;1;" + tooLong + "\n2=2;K;Next;3;x\n", 0, true},
        {"1=2;K;Exp;5;" + tooLong + "\n", 0, true},
        {"1=2;K;Multi;4;" + std::string(1020, 'b') + "\n2=2;K;Multi;4;cccc\n3=2;K;After;3;x\n", 0, true},
        {"1=2;K;N;x;1\n2=2;K;Next;3;x\n", 0, false},   // a type that is no number ends the list
        {"1=2;K;N;2;12abc\n2=2;K;Next;3;x\n", 0, false},
    };
    for (const auto& c : cases) {
        SetupSandbox box;
        PreparePackage(box, "[SourcePath]\n1=Files;\n[CopyPath]\n1=Dest_Path;\n[RegistryList]\n" + c.list);
        CopyEngine engine(FixtureInputs());
        ASSERT_TRUE(engine.Run());
        EXPECT_EQ(static_cast<int>(IniAt(RecordIniPath).ReadSection("RegistryList").size()), c.recorded) << c.list.substr(0, 40);
        EXPECT_EQ(box.Ui.Boxes.size(), c.refused ? 1u : 0u) << c.list.substr(0, 40);
        auto value = box.Registry.QueryValue(RegRoot::CurrentUser, "K", "Bin");
        if (c.recorded == 2) {
            EXPECT_EQ(value->Data.size(), 1024u);
        }
        if (c.refused) {
            EXPECT_FALSE(box.Registry.QueryValue(RegRoot::CurrentUser, "K", "After"));
        }
    }
}

// The uninstall entry on a disk that fills up as it is saved: the box says where in the registry
// and why, and ends as the registry lists' boxes do.
TEST(CopyEngineTest, AnUninstallEntryThatCannotBeWrittenSaysWhereAndWhy)
{
    struct NoFaultAfter {
        ~NoFaultAfter() { SetNthFileWriteFailureForTests(0); }
    } noFaultAfter;
    std::string shown, registryFile;
    for (long long n = 1; n <= 20 && shown.empty(); ++n) {
        SetupSandbox box;
        registryFile = (box.Root() / "registry.reg").string();
        PreparePackage(box, "[SourcePath]\n1=Files;\n[CopyPath]\n1=Dest_Path;\n");
        RegistryStore registry(box.Root() / "registry.reg");
        Services().Registry = &registry;
        SetNthFileWriteFailureForTests(n);
        CopyEngine(FixtureInputs()).Run();
        SetNthFileWriteFailureForTests(0);
        Services().Registry = &box.Registry;
        for (const auto& b : box.Ui.Boxes)
            if (b.Text.find("uninstall entry") != std::string::npos) shown = b.Text;
    }
    EXPECT_EQ(shown, "The uninstall entry of Tool cannot be written to the registry "
                     "(HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool) in " +
                         registryFile + ": No space left on device.");
}

TEST(CopyEngineTest, ShortcutFoldersOfAnEarlierVersionAndEmptySections)
{
    SetupSandbox box;
    PreparePackage(box, "[SourcePath]\n1=Files;\n[CopyPath]\n1=Dest_Path;\n[ProgramShortCut]\n"
                        "[DesktopShortCut]\n1=Tool.exe;Calivo;Desk;Sub;1\n");
    const std::string programs = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
    box.Write(programs + "\\Old Calivo\\Old.lnk", "old");
    box.Write(programs + "\\Other\\Keep.lnk", "keep");
    InstallInputs in = FixtureInputs();
    in.PackageName = "Calivo";
    in.OldProgramFolder = "Old Calivo";
    CopyEngine engine(in);
    ASSERT_TRUE(engine.Run());
    EXPECT_FALSE(box.Exists(programs + "\\Old Calivo"));
    EXPECT_TRUE(box.Exists(programs + "\\Other\\Keep.lnk"));
    // An empty program section records nothing, not even its folder.
    EXPECT_FALSE(IniAt(RecordIniPath).ValueExists("UnInstall_Info", "ProgDir"));
    // The Calivo package puts desktop shortcuts on the user's own desktop, named by its Product.ini.
    EXPECT_TRUE(box.Exists("C:\\Users\\User\\Desktop\\Tool Folder\\Sub\\Calivo Tool.lnk"));
    EXPECT_EQ(IniAt(RecordIniPath).ReadString("UnInstall_Info", "DesktopDir", ""), "C:\\Users\\User\\Desktop\\Tool Folder\\Sub");
    EXPECT_EQ(IniAt(RecordIniPath).ReadString("DesktopShortCut", "1", ""), "Tool.exe;Calivo Tool;Desk;Sub;1");

    // Without an earlier version's folder name nothing of the Start menu is removed.
    in.OldProgramFolder = "";
    CopyEngine again(in);
    ASSERT_TRUE(again.Run());
    EXPECT_TRUE(box.Exists(programs + "\\Other\\Keep.lnk"));
}

} // namespace

namespace {

// Runs `hook` at each write the installer is about to make until the test ends.
struct WriteHook {
    explicit WriteHook(std::function<void()> hook) { SetFileWriteHookForTests(std::move(hook)); }
    ~WriteHook() { SetFileWriteHookForTests(nullptr); }
};

// Renames the folder at `host` away (inside the sandbox) and puts a link to `to` in its place, as
// another user's program could while an install runs.
void SwapForLink(const fs::path& host, const fs::path& to)
{
    fs::rename(host, host.string() + ".moved");
    fs::create_directory_symlink(to, host);
}

} // namespace

// The copy page's status line: which file the copy is at.
struct StatusSeen : InstallProgress {
    std::string Status;
    void SetStatus(const std::string& text) override { Status = text; }
};

// A folder of the installation swapped for a link to somewhere outside the sandbox while the
// install runs (after every check that looked at it, just before a file is written into it):
// nothing is written outside, and the install fails with the box naming the path and the link,
// and the launcher told.
TEST(CopyEngineTest, LinksSwappedInDuringTheInstallLeadNothingOutOfTheRoot)
{
    struct Case {
        const char* name;
        const char* list;
        const char* swapped;   // the folder swapped for the link ...
        const char* at;        // ... as the copy of this file begins
    } cases[] = {
        {"a folder of a folder copy", "[SourcePath]\n1=Tree;\n[CopyPath]\n1=Dest_Path;\n[FileCopyList]\n1=Samples;8;1\n",
         "C:\\Apps\\Tool\\Samples\\Nested", "C:\\Apps\\Tool\\Samples\\Nested\\b.txt"},
        {"the product folder of single files",
         "[SourcePath]\n1=Default;\n2=Files;\n[CopyPath]\n1=Dest_Path;\n[FileCopyList]\n1=Setup.txt;1;1\n2=Tool.exe;1;2\n",
         "C:\\Apps\\Tool", "C:\\Apps\\Tool\\Tool.exe"},
        {"a folder above it", "[SourcePath]\n1=Files;\n[CopyPath]\n1=Dest_Path;\n[FileCopyList]\n1=Tool.exe;1;1\n",
         "C:\\Apps", "C:\\Apps\\Tool\\Tool.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupSandbox box;
        PreparePackage(box, c.list);
        StatusSeen progress;
        bool swapped = false;
        WriteHook hook([&] {
            if (swapped || progress.Status != c.at) return;
            SwapForLink(box.Host(c.swapped), box.Outside());
            swapped = true;
        });
        InstallInputs in = FixtureInputs();
        in.LauncherWindow = 4242;
        EXPECT_FALSE(CopyEngine(in, &progress).Run());
        EXPECT_TRUE(swapped);
        EXPECT_EQ(TreeListing(box.Outside()), "");
        EXPECT_EQ(box.Launcher.Posted, (std::vector<PostedMessage>{{4242, 0x41E, 10, 0}}));
        ASSERT_EQ(box.Ui.Boxes.size(), 1u);
        EXPECT_EQ(box.Ui.Boxes[0].Text, "Copy file ToolPack fail, please reinstall after restart the computer !!\n" +
                                            std::string(c.at) + ": a symbolic link stands on the path");
    }
}

// A file put at a single file's target while the package's file is copied there is the user's:
// it stays byte for byte, as one there before the copy would, and the installation goes on.
TEST(CopyEngineTest, AFileThatAppearsAtASingleFilesTargetDuringItsCopyIsKept)
{
    SetupSandbox box;
    PreparePackage(box, "[SourcePath]\n1=Default;\n2=Files;\n[CopyPath]\n1=Dest_Path;\n"
                        "[FileCopyList]\n1=Tool.exe;1;2\n2=Setup.txt;1;1\n");
    StatusSeen progress;
    bool put = false;
    WriteHook hook([&] {
        // The copy of Tool.exe begins: its target was looked at, and nothing was there.
        if (put || progress.Status != "C:\\Apps\\Tool\\Tool.exe") return;
        box.Write("C:\\Apps\\Tool\\Tool.exe", "USER FILE");
        put = true;
    });
    ASSERT_TRUE(CopyEngine(FixtureInputs(), &progress).Run());
    EXPECT_TRUE(put);
    EXPECT_EQ(box.Read("C:\\Apps\\Tool\\Tool.exe"), "USER FILE");
    EXPECT_EQ(box.Read("C:\\Apps\\Tool\\Setup.txt"), "setup notes");
    EXPECT_TRUE(box.Ui.Boxes.empty());
    // Nothing of the discarded copy is left beside it.
    for (const fs::directory_entry& e : fs::directory_iterator(box.Host("C:\\Apps\\Tool")))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// Copies of a folder wait in batches of open files: however low the open-file limit, a batch fits
// in it, and the limit raised for the copies is put back before anything else runs.
TEST(CopyEngineTest, BatchesFitTheOpenFileLimitWhichIsPutBackAfterTheCopy)
{
    struct Case {
        rlim_t soft, hard;
    } cases[] = {{24, 24}, {64, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soft);
        // In a process of its own: a lowered hard limit cannot be raised again.
        const pid_t pid = ::fork();
        if (pid == 0) {
            int code = 2;
            {   // The sandbox goes before the child ends, as it would in the test's own process.
                SetupSandbox box;
                PreparePackage(box, "[SourcePath]\n1=Big;\n[CopyPath]\n1=Dest_Path;\n[FileCopyList]\n1=Many;8;1\n");
                for (int i = 0; i < 60; ++i) box.Write("D:\\Big\\Many\\f" + std::to_string(i) + ".txt", "file " + std::to_string(i));
                const struct rlimit low = {c.soft, c.hard};
                if (::setrlimit(RLIMIT_NOFILE, &low) == 0) {
                    rlim_t highest = 0;
                    WriteHook hook([&] {
                        struct rlimit now {};
                        ::getrlimit(RLIMIT_NOFILE, &now);
                        highest = std::max(highest, now.rlim_cur);
                    });
                    const bool installed = CopyEngine(FixtureInputs()).Run();
                    struct rlimit after {};
                    ::getrlimit(RLIMIT_NOFILE, &after);
                    const bool whole = box.Exists("C:\\Apps\\Tool\\Many\\f59.txt") && box.Ui.Boxes.empty();
                    code = !installed ? 3 : !whole ? 4 : highest != c.hard ? 5 : after.rlim_cur != c.soft ? 6 : 0;
                }
            }
            ::_exit(code);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        // 2: the limit not lowered, 3: not installed, 4: not whole or a box, 5: not raised, 6: not put back.
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

// A large file from another file system (the package on a tmpfs, the root on the disk): its bytes
// go by reads and writes, seconds for a file of gigabytes, and the copy page's window is pumped
// all along. Made deterministic: the copy's first step waits until the window's loop has passed a
// few times, which it does only while the window's thread pumps as the bytes are copied (a copy
// made on that thread itself waits out the limit, and the test fails).
TEST(CopyEngineTest, ALargeFileFromAnotherFileSystemIsCopiedWhileTheWindowIsPumped)
{
    SetupSandbox box;
    struct stat shm {}, disk {};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(box.Root().c_str(), &disk) != 0 || shm.st_dev == disk.st_dev)
        GTEST_SKIP() << "/dev/shm is missing or on the file system of " << box.Root() << ": no other file system to copy from";
    std::string pattern = "/dev/shm/calivo-package-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    struct RemovedAfter {
        fs::path Folder;
        ~RemovedAfter()
        {
            SetCopyStepHookForTests(nullptr);
            std::error_code ec;
            fs::remove_all(Folder, ec);
        }
    } package{pattern};
    box.Sandbox.MapDrive('D', package.Folder);
    PassCountingUi ui;
    Services().Ui = &ui;
    PreparePackage(box, "[SourcePath]\n1=Big;\n[CopyPath]\n1=Dest_Path;\n[FileCopyList]\n1=Large.dat;1;1\n");
    // Some hundreds of the loop's steps, each of its own bytes.
    std::string bytes(24 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 16));
    box.Write("D:\\Big\\Large.dat", bytes);

    const std::thread::id window = std::this_thread::get_id();
    std::atomic<int> steps{0};
    std::atomic<bool> onWindowThread{false}, pumped{false};
    SetCopyStepHookForTests([&] {
        if (steps++ > 0) return;
        onWindowThread = std::this_thread::get_id() == window;
        pumped = !onWindowThread && PumpedMeanwhile(ui, 3);
    });
    ASSERT_TRUE(CopyEngine(FixtureInputs()).Run());
    EXPECT_FALSE(onWindowThread) << "the bytes were copied on the window's thread";
    EXPECT_TRUE(pumped) << "the window was not pumped while the bytes were copied";
    EXPECT_GT(steps, 1);
    EXPECT_TRUE(box.Read("C:\\Apps\\Tool\\Large.dat") == bytes) << "the copy is not whole";
    EXPECT_TRUE(ui.Boxes.empty());
}
