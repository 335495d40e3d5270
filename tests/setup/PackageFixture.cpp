/*
 * Builds the full package used by the install-engine tests and puts it into a sandbox. It writes
 * the setup INI, the source files on D:, an earlier installation, seeded registry values, and the
 * installer's global state that the engine reads. PreparePackage must be called on a live
 * SetupSandbox, because every path it writes goes through that box. FixtureInputs then supplies
 * the InstallInputs a CopyEngine is built from. TreeListing and its recursive helper turn a host
 * folder into a sorted text snapshot, so a whole tree can be compared before and after a run.
 * PumpedMeanwhile lets a test wait on a UI loop that runs on another thread.
 */
#include "PackageFixture.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "setup/rules/SetupState.h"

namespace fs = std::filesystem;

// Rows 7 and 8 of [RegistryList] both target the Environment Path value, which PreparePackage
// seeds as a multi-string. Row 1 of [UnRegistryList] names the Stale value it seeds.
const char* const kFullPackageIni =
    "[SourcePath]\n"
    "1=Default;\n"
    "2=Files;\n"
    "3=Help;\n"
    "4=Historical;\n"
    "5=Tree;\n"
    "6=Pack;\n"
    "7=Data;\\Sub;ignored\n"
    "[CopyPath]\n"
    "1=Dest_Path;\n"
    "2=Sys_Path;\n"
    "3=Dest_Path;\\Bin;\n"
    "4=Win_Path;\\Fonts\n"
    "5=Elsewhere;\\x\n"
    "[FileCopyList]\n"
    "1=Tool.exe;1;2\n"
    "2=Setup.txt;1;1\n"
    "3=core.dll;2;2\n"
    "4=Server.exe;3;2\n"
    "5=RegAsm.exe;1;2\n"
    "6=Net.dll;1;2\n"
    "7=Pastline.chm;1;3\n"
    "8=Samples;8;5\n"
    "9=Extras;9;6\n"
    "10=UnInstall.exe;1;2\n"
    "11=Readme.txt;1;11\n"
    "12=Old.dat;1;4\n"
    "13=Empty;8;5\n"
    "14=Keep.cfg;1;2\n"
    "15=deep.txt;4;7\n"
    "[DllRegistryList]\n"
    "1=core.dll;2\n"
    "2=Keep.cfg;1\n"
    "[ProgramRegistryList]\n"
    "1=Server.exe;3\n"
    "2=Absent.exe;1\n"
    "3=Tool.exe;1\n"
    "[AsmRegisterList]\n"
    "1=Net.dll;1\n"
    "[RegistryList]\n"
    "1=2;Software\\Vendor\\Tool;Name;3;Hello\n"
    "2=3;Software\\Vendor\\Tool;Count;2;42\n"
    "3=9;Software\\Vendor\\Tool;SetupPath;2;7\n"
    "4=1;Tool.File\\shell\\open\\command;GlyphworkPath;3;\n"
    "5=2;Software\\Vendor\\Tool;CompanyName;3;\n"
    "6=2;Software\\Vendor\\Tool;Blob;1;AB\n"
    "7=2;Environment;Path;4;C:\\Tool\n"
    "8=2;Environment;Path;4;C:\\A\n"
    "9=2;Software\\Vendor\\Tool;Exp;5;%ProgramFiles%\n"
    "10=2;Software\\Vendor\\Tool;Other;7;x\n"
    "11=2;Software\\Vendor\\Tool;LogoName;3;\n"
    "[UnRegistryList]\n"
    "1=2;Software\\Vendor\\Tool;Stale;\n"
    "2=7;Software\\Vendor\\Tool;Missing;\n"
    "[LogoName]\n"
    "Value=Tool.jpg\n"
    "[ProgramShortCut]\n"
    "1=Tool.exe;Tool;;;1\n"
    "2=Readme.txt;Read Me;Docs;;1\n"
    "3=Tool.exe;Calivo;Docs;More;1\n"
    "[DesktopShortCut]\n"
    "1=Tool.exe;Tool Desk;;;1\n"
    "2=Setup.txt;Setup Notes;Sub;;1\n";

void PreparePackage(SetupSandbox& box, const std::string& packageIni)
{
    // The setup INI is written at the path that PackageIniPath is set to further down, so the
    // engine finds it there.
    box.Write("D:\\SetupInfo\\Tool_Setup.ini", packageIni);
    box.Write("D:\\Setup.txt", "setup notes");
    box.Write("D:\\Readme.txt", "read me");
    for (const char* name : {"Tool.exe", "core.dll", "Server.exe", "RegAsm.exe", "Net.dll", "UnInstall.exe", "Keep.cfg"})
        box.Write(std::string("D:\\Files\\") + name, std::string("file ") + name);
    // Help comes in one copy per language, with the language in the file name, so the copy of a
    // help entry can be checked for the language it picked.
    box.Write("D:\\Help\\Pastline_English.chm", "help in English");
    box.Write("D:\\Help\\Pastline_German.chm", "help in German");
    box.Write("D:\\Tree\\Samples\\a.txt", "sample a");
    box.Write("D:\\Tree\\Samples\\Nested\\b.txt", "sample b");
    // These folders are left empty on purpose, so the copy of a tree can be checked for folders
    // that hold no files.
    fs::create_directories(box.Host("D:\\Tree\\Samples\\Hollow"));
    fs::create_directories(box.Host("D:\\Tree\\Empty"));
    box.Write("D:\\Pack\\Extras\\x1.txt", "extra 1");
    box.Write("D:\\Pack\\Extras\\x2.txt", "extra 2");
    box.Write("D:\\Pack\\Extras\\Fonts\\f.ttf", "font");
    box.Write("D:\\Data\\Sub\\deep.txt", "deep");
    // The installation being replaced, and a file of an earlier installation that stays.
    box.Write("C:\\Old\\Tool\\Old.dat", "old data");
    box.Write("C:\\Apps\\Tool\\Keep.cfg", "kept by the user");
    fs::create_directories(box.Host("C:\\Windows\\Fonts"));

    RegistryStore& reg = box.Registry;
    reg.CreateKey(RegRoot::CurrentUser, "Software\\Vendor\\Tool");
    reg.SetValue(RegRoot::CurrentUser, "Software\\Vendor\\Tool", "Stale", RegValue::String("old"));
    reg.CreateKey(RegRoot::CurrentUser, "Environment");
    // The value is C:\A followed by two NUL bytes, which is a multi-string list with one item. Row
    // 8 of [RegistryList] adds to it.
    reg.SetValue(RegRoot::CurrentUser, "Environment", "Path", RegValue::Binary({'C', ':', '\\', 'A', 0, 0}, REG_MULTI_SZ));

    // These globals stand in for what the wizard's steps would have set. RecordIniPath lies inside
    // InstallFolder, and the record written there matches what WriteRecordStart leaves for the
    // title Tool.
    PackageIniPath = "D:\\SetupInfo\\Tool_Setup.ini";
    ProductTitle = "Tool";
    ProductKey = "Tool";
    InstallFolder = "C:\\Apps\\Tool";
    ProgramFolderName = "Tool Folder";
    RecordIniPath = "C:\\Apps\\Tool\\Setup.ini";
    ShortcutProgram = "Calivo Tool";
    fs::create_directories(box.Host(InstallFolder));
    box.Write(RecordIniPath, "[Software]\r\nProduct_Name=Tool\r\n\r\n[ClientPath]\r\nPath=C:\\Apps\\Tool\r\n\r\n"
                             "[CurrentVersion]\r\nFolderName=Tool\r\n");
}

bool PumpedMeanwhile(const PassCountingUi& ui, int passes)
{
    // The target counts from the current number of passes, so passes made before this call don't
    // count. For example, at 10 passes with passes 2, it waits until the count reaches 12.
    const int until = ui.Passes + passes;
    // Polls once a millisecond for up to 30 seconds. Passes is atomic, so reading it here while
    // the UI thread increments it is well defined.
    for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30); ui.Passes < until;) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

InstallInputs FixtureInputs()
{
    InstallInputs in;
    in.PackageName = "ToolPack";
    in.ShortCompany = "Acme";
    in.Version = "Tool Suite V 2.5";
    // The earlier installation is given as folder;name, here C:\Old and Tool, which matches the
    // C:\Old\Tool files that PreparePackage writes.
    in.InstalledPath = "C:\\Old;Tool";
    // Tests that check the messages posted to the launcher set their own window number in place of
    // this 0.
    in.LauncherWindow = 0;
    return in;
}

namespace {

// Passing the same base through the recursion keeps every line relative to the top folder being
// listed.
void List(const fs::path& base, const fs::path& folder, std::vector<std::string>& lines)
{
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        std::string rel = fs::relative(e.path(), base).generic_string();
        // The link test comes before is_directory, because is_directory follows links. A link to a
        // folder is therefore listed by its target and not descended into.
        if (e.is_symlink()) lines.push_back(rel + " -> " + fs::read_symlink(e.path()).string());
        else if (e.is_directory()) {
            lines.push_back(rel + "/");
            List(base, e.path(), lines);
        } else if (e.is_regular_file()) {
            // Each file is listed with its whole content, so two listings differ whenever any byte
            // changes.
            lines.push_back(rel + " = " + ReadHostFile(e.path()));
        } else {
            lines.push_back(rel + " (neither a file nor a folder)");   // a FIFO is not read
        }
    }
}

} // namespace

std::string TreeListing(const fs::path& folder)
{
    std::vector<std::string> lines;
    // A folder that does not exist gives an empty listing, instead of letting directory_iterator
    // throw.
    if (fs::exists(folder)) List(folder, folder, lines);
    // Sorting makes the text independent of the directory iteration order, which the filesystem
    // does not fix.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}
