// The pre-install check and the removal of an older version: version refusal, the removal
// question, and the older installation's own uninstaller: found only in its recorded folder,
// started with its arguments as a list (the real stand-in uninstaller in one case), awaited
// within a bound, judged by its [ClientPath] entry.
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "SetupSandbox.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"
#include "setup/rules/SharedState.h"
#include "setup/rules/WizardState.h"

namespace fs = std::filesystem;

namespace {

// This is the removal question. The Lograin case puts a sentence of its own in front of it.
const char* const Question =
    "Setup will remove the older version software previously installed prior to installation !! Continue ?(Y/N)";

// An installed "Tool" in C:\Apps\Tool with its record and uninstaller.
void Installed(SetupSandbox& box, const std::string& kvExtra = "")
{
    // [ClientPath] holds folder;name, here C:\Apps and Tool, which resolves to C:\Apps\Tool, the
    // folder the uninstaller is started from. kvExtra appends further sections.
    box.Write("C:\\Windows\\KVFile.ini", "[ClientPath]\nTool=C:\\Apps;Tool\n" + kvExtra);
    // The record lists UnInstall.exe as entry 2, so the removal can be seen taking it out of the
    // list.
    box.Write("C:\\Apps\\Tool\\Setup.ini", "[Software]\nProduct_Name=Tool\n[FileCopyList]\n1=Tool.exe;1;1\n2=UnInstall.exe;1;1\n3=Help.chm;1;1\n");
    box.Write("C:\\Apps\\Tool\\UnInstall.exe", "program");
}

// ProductTitle is a global, so it is set here to give each case the same title.
SetupWizardState Package(int packageVersion = 5, int installedVersion = 0)
{
    SetupWizardState s;
    s.SetupTitle = "Tool";
    s.PackageCheckVersion = packageVersion;
    s.InstalledCheckVersion = installedVersion;
    ProductTitle = "Tool";
    return s;
}

TEST(PreInstallTest, NewerVersionIsRefusedAndEqualOrNoneGoesOn)
{
    // A code of 0 means the install goes on, and LauncherCancelled ends it. boxes is the number of
    // message boxes expected.
    struct Case {
        int package, installed;
        bool recorded;
        int answer;
        int code;
        size_t boxes;
    } cases[] = {
        {5, 6, true, Box::IdYes, LauncherCancelled, 1},   // newer installed: information, end
        {5, 5, false, Box::IdYes, 0, 0},                   // equal, nothing recorded: no question
        {5, 5, true, Box::IdNo, LauncherCancelled, 1},     // removal declined
        {5, 4, true, Box::IdYes, 0, 1},                    // older removed
    };
    for (const Case& c : cases) {
        SetupSandbox box;
        if (c.recorded) Installed(box);
        // The uninstaller is judged by its [ClientPath] entry, so deleting the entry here makes
        // the removal count as done.
        box.Processes.OnStart = [&](const ProcessCommand&) {
            SharedState::DeleteClientPath("Tool");   // the uninstaller did its work
            return StartResult{true, 4242, ""};
        };
        // One answer is queued for the question box. Cases that ask nothing leave it unused.
        box.Ui.Answers.push_back(c.answer);
        SetupWizardState s = Package(c.package, c.installed);
        EXPECT_EQ(CheckInstalledVersion(s), c.code) << c.installed;
        ASSERT_EQ(box.Ui.Boxes.size(), c.boxes);
        if (c.installed > c.package) {
            EXPECT_EQ(box.Ui.Boxes[0].Caption, "Information");
            EXPECT_EQ(box.Ui.Boxes[0].Text, "You already to install the laster version, the installation program will end installation !!");
            EXPECT_EQ(box.Ui.Boxes[0].Flags, Box::Ok | Box::IconInformation);
            EXPECT_TRUE(box.Processes.Commands.empty());
        } else if (c.boxes == 1) {
            EXPECT_EQ(box.Ui.Boxes[0].Caption, "Confirmation");
            EXPECT_EQ(box.Ui.Boxes[0].Text, Question);
            EXPECT_EQ(box.Ui.Boxes[0].Flags, Box::YesNo | Box::IconQuestion);
            EXPECT_EQ(box.Processes.Commands.size(), c.answer == Box::IdYes ? 1u : 0u);
        }
        // Every case, whatever its outcome, records the installer's own process id in the state
        // file.
        EXPECT_EQ(KvFile().ReadInteger("SetupInfo", "SetupProcessID", 0), CurrentProcessId());
        // Only a check that goes on is held to setting ProductKey to the title.
        EXPECT_EQ(ProductKey, c.code == 0 ? "Tool" : ProductKey);
    }
}

TEST(PreInstallTest, TheRecordedUninstallerRunsAndTheInstallerWaitsForThePublishedProcess)
{
    SetupSandbox box;
    Installed(box);
    std::vector<std::pair<int, int>> waits;
    box.Processes.OnStart = [&](const ProcessCommand&) {
        // The uninstaller publishes a child id under [UnInstallChilden] ChildrenID. The installer
        // waits on that id, 5151, and not on the 5150 it started.
        KvFile().WriteInteger("UnInstallChilden", "ChildrenID", 5151);
        SharedState::DeleteClientPath("Tool");
        return StartResult{true, 5150, ""};
    };
    // Records every wait. Returning true reports that the process ended in time.
    box.Processes.OnWait = [&](int pid, int timeoutMs, int*) {
        waits.emplace_back(pid, timeoutMs);
        return true;
    };
    SetupWizardState s = Package();
    ProductKey = "Tool";
    EXPECT_TRUE(RemoveOldVersion(s));
    ASSERT_EQ(box.Processes.Commands.size(), 1u);
    EXPECT_EQ(box.Processes.Commands[0].Program, "C:\\Apps\\Tool\\UnInstall.exe");
    EXPECT_EQ(box.Processes.Commands[0].HostProgram, box.Host("C:\\Apps\\Tool\\UnInstall.exe"));
    // The recorded uninstaller is started with no arguments.
    EXPECT_TRUE(box.Processes.Commands[0].Arguments.empty());
    // The wait is for the published process, and bounded.
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].first, 5151);
    EXPECT_GE(waits[0].second, 0);
    // The published id is deleted once it has been waited on, so a later run does not wait on a
    // stale process.
    EXPECT_FALSE(KvFile().ValueExists("UnInstallChilden", "ChildrenID"));
    // The old record no longer lists the uninstaller; the entry after it took its key.
    TIniFile record = IniAt("C:\\Apps\\Tool\\Setup.ini");
    EXPECT_EQ(record.ReadSectionValues("FileCopyList"),
              (std::vector<std::pair<std::string, std::string>>{{"1", "Tool.exe;1;1"}, {"2", "Help.chm;1;1"}}));
    // The handler here deletes no files, so the installer itself removes the old uninstaller after
    // it ran.
    EXPECT_FALSE(box.Exists("C:\\Apps\\Tool\\UnInstall.exe"));
}

TEST(PreInstallTest, OutcomesOfTheUninstaller)
{
    struct Case {
        const char* name;
        bool fileThere;
        bool starts;
        bool publishes;
        bool removesEntry;
        bool result;
        // This holds the expected number of start attempts and is separate from the starts flag.
        // It is 0 when the program file is missing.
        size_t starts_;
    } cases[] = {
        {"missing uninstaller: nothing started, entry deleted", false, true, true, true, true, 0},
        {"cannot be started: entry deleted, goes on", true, false, false, false, true, 1},
        {"never publishes: stops polling, judged by the entry", true, true, false, true, true, 1},
        {"leaves its entry: removal failed", true, true, true, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupSandbox box;
        Installed(box);
        if (!c.fileThere) fs::remove(box.Host("C:\\Apps\\Tool\\UnInstall.exe"));
        int waits = 0;
        box.Processes.OnStart = [&](const ProcessCommand&) {
            if (!c.starts) return StartResult{false, 0, "cannot run"};
            if (c.publishes) KvFile().WriteInteger("UnInstallChilden", "ChildrenID", 6000);
            if (c.removesEntry) SharedState::DeleteClientPath("Tool");
            return StartResult{true, 6000, ""};
        };
        // Counts the waits. The comma expression increments the count and then returns true.
        box.Processes.OnWait = [&](int, int, int*) { return ++waits, true; };
        SetupWizardState s = Package();
        ProductKey = "Tool";
        EXPECT_EQ(RemoveOldVersion(s), c.result);
        EXPECT_EQ(box.Processes.Commands.size(), c.starts_);
        EXPECT_EQ(waits, c.fileThere && c.starts && c.publishes ? 1 : 0);
        // With no id published, the installer polls for one instead of waiting. Its delays add up
        // to 20000 ms (100 * 200) before the entry alone decides.
        if (c.starts && !c.publishes) {
            EXPECT_EQ(box.Ui.DelayedMs, 100 * 200);
        }
        // The result follows the [ClientPath] entry alone: when the entry is gone, the removal
        // succeeded.
        EXPECT_EQ(KvFile().ValueExists("ClientPath", "Tool"), !c.result);
        if (c.fileThere) {
            EXPECT_NE(LanguageFile, nullptr);   // reopened after the uninstaller
        }
    }
}

TEST(PreInstallTest, HostileStateFilesAreRefused)
{
    struct Case {
        const char* name;
        std::string kv;        // KVFile.ini
        std::string oldKv;     // KV.ini
        std::string key;
        bool refused = true;   // false: names no file, so it counts as gone and nothing runs
    } cases[] = {
        {"a [ClientPath] outside the drive", "[ClientPath]\nTool=C:\\Apps\\..\\..\\..;Tool\n", "", "Tool"},
        {"a [ClientPath] sub path that climbs", "[ClientPath]\nTool=C:\\Apps;..\\Windows\n", "", "Tool"},
        {"a [ClientPath] naming another program", "[ClientPath]\nTool=C:\\Windows\\System32\\cmd.exe\n", "", "Tool"},
        {"a KV.ini command that is not the installation's uninstaller", "",
         "[Info_Install]\nController=C:\\Old\\Calivo\n[Info_Uninstall]\nController=C:\\Windows\\System32\\cmd.exe /c evil\n", "Calivo", false},
        {"a KV.ini command in another folder", "",
         "[Info_Install]\nController=C:\\Old\\Calivo\n[Info_Uninstall]\nController=C:\\Other\\UnInstall.exe\n", "Calivo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupSandbox box;
        box.Write("C:\\Windows\\KVFile.ini", c.kv);
        if (!c.oldKv.empty()) box.Write("C:\\Windows\\KV.ini", c.oldKv);
        // Every program a case might point at exists, so a refusal comes from the path rule and
        // not from a missing file.
        box.Write("C:\\Windows\\System32\\cmd.exe", "program");
        box.Write("C:\\Other\\UnInstall.exe", "program");
        box.Write("C:\\Old\\Calivo\\UnInstall.exe", "program");
        SetupWizardState s = Package();
        ProductKey = c.key;
        EXPECT_EQ(RemoveOldVersion(s), !c.refused);
        // No case starts a process, whatever the reason it is refused or passed over.
        EXPECT_TRUE(box.Processes.Commands.empty());
        ASSERT_EQ(box.Ui.Boxes.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            // rfind at position 0 checks only that the text starts with this prefix. The rest of
            // the text is the reason.
            EXPECT_EQ(box.Ui.Boxes[0].Text.rfind("The uninstaller of the older version is not run: ", 0), 0u) << box.Ui.Boxes[0].Text;
        }
        // cmd.exe is still present afterwards.
        EXPECT_TRUE(box.Exists("C:\\Windows\\System32\\cmd.exe"));
    }
}

TEST(PreInstallTest, EarlierCalivoInstallationFromKvIni)
{
    SetupSandbox box;
    // The quoted Controller path contains a blank. It is unquoted before it is compared with the
    // installation's folder, as the started Program shows.
    box.Write("C:\\Windows\\KV.ini",
              "[Info_Install]\nController=C:\\Old Apps\\Calivo\n[Info_Uninstall]\nController=\"C:\\Old Apps\\Calivo\\UnInstall.exe\"\n");
    box.Write("C:\\Old Apps\\Calivo\\UnInstall.exe", "program");
    box.Write("C:\\Old Apps\\Calivo\\Product.ini", "[Product]\nTitle=Calivo\n");
    const std::string programs = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
    box.Write("C:\\Windows\\Set_Calivo.ini", "[Info_Install]\nDeskTopShortcut=C:\\Users\\Public\\Desktop\\Calivo\n"
                                             "ProgShortcut=" + programs + "\nProgramFolder=Calivo Tools\n");
    box.Write("C:\\Users\\Public\\Desktop\\Calivo\\Calivo.lnk", "link");
    box.Write(programs + "\\Other\\Other.lnk", "link");
    std::vector<int> waits;
    // Records the waited pid, then reports success only for a bounded, non-negative timeout.
    box.Processes.OnWait = [&](int pid, int timeoutMs, int*) { return waits.push_back(pid), timeoutMs >= 0; };
    SetupWizardState s = Package();
    s.SetupTitle = "Calivo";
    box.Ui.Answers.push_back(Box::IdYes);
    EXPECT_EQ(CheckInstalledVersion(s), 0);
    // The folder and name are stored as folder\;name, the same form as a [ClientPath] entry.
    EXPECT_EQ(s.InstalledPath, "C:\\Old Apps\\;Calivo");
    ASSERT_EQ(box.Processes.Commands.size(), 1u);
    EXPECT_EQ(box.Processes.Commands[0].Program, "C:\\Old Apps\\Calivo\\UnInstall.exe");
    EXPECT_EQ(box.Processes.Commands[0].Arguments, std::vector<std::string>{"Install"});
    // One argument, whatever blanks the path holds.
    EXPECT_EQ(box.Processes.CommandLines()[0], "\"C:\\Old Apps\\Calivo\\UnInstall.exe\" Install");
    EXPECT_EQ(waits, std::vector<int>{1000});
    // The old program folder name comes from the ProgramFolder key of the Set_ file named after
    // the title.
    EXPECT_EQ(s.OldProgramFolder, "Calivo Tools");
    // The old uninstall command is cleared once it has run, so it does not run again.
    EXPECT_EQ(SharedState::OldUninstallCommand(), "");
    // The desktop folder inside the desktop goes; the program menu itself is no folder to remove.
    EXPECT_FALSE(box.Exists("C:\\Users\\Public\\Desktop\\Calivo"));
    EXPECT_TRUE(box.Exists(programs + "\\Other\\Other.lnk"));
}

TEST(PreInstallTest, PastlineReplacesAnOldLograin)
{
    SetupSandbox box;
    // The [ClientPath] entry here belongs to a different product than the package's title, and its
    // Product.ini holds an older version.
    box.Write("C:\\Windows\\KVFile.ini", "[ClientPath]\nLograin=C:\\Apps;Lograin\n");
    box.Write("C:\\Apps\\Lograin\\Product.ini", "[Version]\nVersion=Lograin 1.20\n");
    SetupWizardState s = Package();
    s.SetupTitle = "Pastline";
    box.Ui.Answers.push_back(Box::IdNo);
    EXPECT_EQ(CheckInstalledVersion(s), LauncherCancelled);
    ASSERT_EQ(box.Ui.Boxes.size(), 1u);
    EXPECT_EQ(box.Ui.Boxes[0].Text, std::string("Please update 'Lograin' to v1.21 or later version. ") + Question);
    // For this product, InstalledPath holds the old product's Product.ini and not a folder;name
    // pair.
    EXPECT_EQ(s.InstalledPath, "C:\\Apps\\Lograin\\Product.ini");
}

// The real stand-in uninstaller, started as a process: it publishes its id, removes the old
// files and its entry; the installer waits for it and goes on.
class SleepingUi : public RecordingSetupUi {
public:
    // Delay really sleeps, so the polling loop gives the real process time to start and publish
    // its id.
    void Delay(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

// An installation whose uninstaller is the stand-in, started as a real process.
struct RealUninstaller {
    SetupSandbox box;
    SleepingUi ui;
    // The runner logs each start to process.log in the sandbox root, which the tests search
    // afterwards.
    HostProcessRunner runner{box.Root() / "process.log"};
    RealUninstaller()
    {
        // Replaces the sandbox's recording UI and process runner. This relies on box being
        // declared first, so it is built before ui and runner use it.
        Services().Ui = &ui;
        Services().Processes = &runner;
        Installed(box);
        // Overwrites the text file that Installed wrote with the executable that FAKE_UNINSTALLER
        // names, so a real program runs.
        fs::copy_file(FAKE_UNINSTALLER, box.Host("C:\\Apps\\Tool\\UnInstall.exe"), fs::copy_options::overwrite_existing);
    }
};

TEST(PreInstallTest, RealUninstallerProcess)
{
    RealUninstaller old;
    SetupSandbox& box = old.box;
    box.Write("C:\\Apps\\Tool\\Tool.exe", "old program");
    ::setenv("CALIVO_FAKE_UNINSTALL", "slow", 1);
    SetupWizardState s = Package();
    ProductKey = "Tool";
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(RemoveOldVersion(s));
    ::unsetenv("CALIVO_FAKE_UNINSTALL");
    // It waited for the uninstaller (which takes two seconds) before it judged.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_FALSE(box.Exists("C:\\Apps\\Tool\\Tool.exe"));
    EXPECT_FALSE(box.Exists("C:\\Apps\\Tool\\UnInstall.exe"));
    EXPECT_FALSE(KvFile().ValueExists("ClientPath", "Tool"));
    EXPECT_NE(ReadHostFile(box.Root() / "process.log").find("C:\\Apps\\Tool\\UnInstall.exe\tstarted"), std::string::npos);
    EXPECT_EQ(box.Read("C:\\uninstall.log"), "UnInstall.exe\n");
}

// The uninstaller's folder swapped for a link to a folder outside the root between the check of
// the program and its start: what runs is the uninstaller that was checked (started from the
// descriptor the check looked at), never the program the link leads to.
TEST(PreInstallTest, TheUninstallersFolderSwappedAfterItsCheckRunsNothingOutside)
{
    RealUninstaller old;
    SetupSandbox& box = old.box;
    const fs::path mark = box.Outside() / "ran";
    fs::create_directories(box.Outside() / "Tool");
    // A shell script that would leave the mark file if it ever ran.
    WriteHostFile(box.Outside() / "Tool" / "UnInstall.exe", "#!/bin/sh\necho outside > '" + mark.string() + "'\n");
    // The script is made executable, so it would run if it were started by its path.
    fs::permissions(box.Outside() / "Tool" / "UnInstall.exe", fs::perms::owner_all);
    const fs::path folder = box.Host("C:\\Apps\\Tool");
    struct NoHookAfter {
        // Clears the start hook even when an assertion ends the test early.
        ~NoHookAfter() { SetProgramStartHookForTests({}); }
    } noHookAfter;
    int swaps = 0;
    // The hook runs between the check and the start. It moves the real folder aside to .held and
    // puts a link to the outside folder in its place.
    SetProgramStartHookForTests([&](const ProcessCommand&) {
        fs::rename(folder, folder.string() + ".held");
        fs::create_directory_symlink(box.Outside() / "Tool", folder);
        ++swaps;
    });
    SetupWizardState s = Package();
    ProductKey = "Tool";
    EXPECT_TRUE(RemoveOldVersion(s));
    // The hook ran exactly once, so the swap really happened before the start.
    EXPECT_EQ(swaps, 1);
    EXPECT_FALSE(fs::exists(mark)) << "the program the link leads to ran";
    EXPECT_EQ(box.Read("C:\\uninstall.log"), "UnInstall.exe\n");   // the installation's own
    EXPECT_FALSE(KvFile().ValueExists("ClientPath", "Tool"));
    EXPECT_NE(ReadHostFile(box.Root() / "process.log").find("C:\\Apps\\Tool\\UnInstall.exe\tstarted"), std::string::npos);
    EXPECT_TRUE(fs::exists(box.Outside() / "Tool" / "UnInstall.exe"));
}

} // namespace
