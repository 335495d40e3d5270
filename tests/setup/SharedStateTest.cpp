// "KVFile.ini" and the files of an earlier installer, and the checks on the paths they hold.
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "SetupSandbox.h"
#include "platform/file/AtomicFile.h"
#include "platform/file/HeldFile.h"
#include "setup/rules/SetupPlatform.h"
#include "setup/rules/SetupState.h"
#include "setup/rules/SharedState.h"

namespace fs = std::filesystem;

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
        {"the section there before, an installation recorded meanwhile", "[SetupInfo]\r\n",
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

// The entry goes also once the installation has filled the disk (every write failing from then
// on): with the space its write kept aside, whether the file is put back or the key taken out.
// What does not fit there is reported. The entry of an installer that is gone is taken out by
// the next start, and is not put back at its end.
TEST(SharedStateTest, TheProcessIdGoesOnAFullDiskAndAStaleOneAtTheNextStart)
{
    struct NoFaultAfter {
        ~NoFaultAfter() { SetNthFileWriteFailureForTests(0); }
    } noFaultAfter;
    const std::string kv = "[ClientPath]\r\nHost=C:\\Apps;Host\r\n";
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        std::string after, error;
    } cases[] = {
        {"nothing else written: put back", [] {}, kv, ""},
        {"an installation recorded: the key taken out", [] { SharedState::WriteCheckVersion("Tool", 3); },
         kv + "\r\n[Tool]\r\nCheckVersion=3\r\n", ""},
        {"more recorded than the space kept aside", [] { KvFile().WriteString("Big", "Value", std::string(8000, 'x')); }, "",
         "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupSandbox box;
        box.Write("C:\\Windows\\KVFile.ini", kv);
        EXPECT_EQ(SharedState::WriteSetupProcessId(4321), "");
        c.meanwhile();
        SetNthFileWriteFailureForTests(1);
        EXPECT_EQ(SharedState::DeleteSetupProcessId(), c.error);
        SetNthFileWriteFailureForTests(0);
        if (c.error.empty()) EXPECT_EQ(box.Read("C:\\Windows\\KVFile.ini"), c.after);
        else EXPECT_EQ(KvFile().ReadInteger("SetupInfo", "SetupProcessID", 0), 4321);
        // The space kept aside goes with the entry, used or not.
        for (const auto& e : std::filesystem::directory_iterator(box.Host("C:\\Windows")))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    }

    // A disk too full for the space to be kept aside: nothing is written, and it is said why.
    {
        SetupSandbox box;
        box.Write("C:\\Windows\\KVFile.ini", kv);
        SetNthFileWriteFailureForTests(1);
        EXPECT_EQ(SharedState::WriteSetupProcessId(4321), "No space left on device");
        SetNthFileWriteFailureForTests(0);
        EXPECT_EQ(box.Read("C:\\Windows\\KVFile.ini"), kv);
    }

    // The entry of an installer killed outright (a child process that records itself and is
    // killed): it goes at the next start with its [SetupInfo] section, unless the section holds
    // something else, so no empty section outlasts the kill.
    const struct {
        std::string before, after;
    } killedCases[] = {
        {kv, kv + "\r\n"},   // the blank line that came before the section stays
        {"[SetupInfo]\r\nOther=1\r\n" + kv, "[SetupInfo]\r\nOther=1\r\n" + kv},
    };
    for (const auto& [before, after] : killedCases) {
        SCOPED_TRACE(before);
        SetupSandbox box;
        box.Write("C:\\Windows\\KVFile.ini", before);
        const pid_t killed = ::fork();
        if (killed == 0) {
            SharedState::WriteSetupProcessId(static_cast<int>(::getpid()));
            ::raise(SIGKILL);
        }
        ASSERT_GT(killed, 0);
        int status = 0;
        ::waitpid(killed, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_EQ(KvFile().ReadInteger("SetupInfo", "SetupProcessID", 0), killed);
        EXPECT_EQ(SharedState::WriteSetupProcessId(4321), "");
        EXPECT_EQ(KvFile().ReadInteger("SetupInfo", "SetupProcessID", 0), 4321);
        EXPECT_EQ(SharedState::DeleteSetupProcessId(), "");
        EXPECT_EQ(box.Read("C:\\Windows\\KVFile.ini"), after);
    }
}

// The space an installer keeps aside beside KVFile.ini is there while it runs: the next start
// removes that of an installer killed outright, never that of one that still runs (two
// installers may run on one root at once).
TEST(SharedStateTest, AKilledInstallersReserveGoesAtTheNextStartAndARunningOnesStays)
{
    SetupSandbox box;
    auto reserves = [&] {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(box.Host("C:\\Windows")))
            if (e.path().filename().string().rfind(".reserve.", 0) == 0) names.insert(e.path().filename().string());
        return names;
    };
    // An installer in a process of its own: it records itself, says so, and then is killed or
    // runs until told to end.
    struct Installer {
        pid_t Pid = -1;
        int End = -1;   // closed: the installer ends
    };
    auto start = [](bool killed) {
        int ready[2], end[2];
        if (::pipe(ready) != 0 || ::pipe(end) != 0) return Installer{};
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(end[1]);
            SharedState::WriteSetupProcessId(static_cast<int>(::getpid()));
            char c = 1;
            if (::write(ready[1], &c, 1) != 1 || killed) ::raise(SIGKILL);
            while (::read(end[0], &c, 1) > 0) {
            }
            SharedState::DeleteSetupProcessId();
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(end[0]);
        char c = 0;
        if (::read(ready[0], &c, 1) != 1) c = 0;
        ::close(ready[0]);
        if (killed) {
            ::waitpid(pid, nullptr, 0);
            ::close(end[1]);
        }
        return Installer{pid, killed ? -1 : end[1]};
    };

    start(true);
    const std::set<std::string> left = reserves();
    ASSERT_EQ(left.size(), 1u);
    Installer running = start(false);
    ASSERT_GT(running.Pid, 0);
    const std::set<std::string> held = reserves();
    EXPECT_EQ(held.size(), 1u);
    EXPECT_EQ(held.count(*left.begin()), 0u) << "the killed installer's reserve is still there";

    EXPECT_EQ(SharedState::WriteSetupProcessId(4321), "");
    const std::set<std::string> both = reserves();
    EXPECT_EQ(both.size(), 2u);
    EXPECT_TRUE(std::includes(both.begin(), both.end(), held.begin(), held.end())) << "the running installer's reserve was taken";
    EXPECT_EQ(SharedState::DeleteSetupProcessId(), "");
    EXPECT_EQ(reserves(), held);

    ::close(running.End);
    ::waitpid(running.Pid, nullptr, 0);
    EXPECT_TRUE(reserves().empty());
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

// A rewrite of a state file that a kill cut short leaves its temporary beside the file; the next
// installer's start removes it, but never the temporary of a writer that still runs, nor a file
// of the user's beside it, however alike (an older version's unmarked temporary included: it
// cannot be told from one).
TEST(SharedStateTest, AKilledRewritesTemporaryGoesAtTheNextStartAndNothingElse)
{
    SetupSandbox box;
    const fs::path root = box.Root();
    const fs::path windows = box.Host("C:\\Windows");
    // A writer killed in the middle of each file's rewrite.
    for (const fs::path& file : {root / "registry.reg", windows / "KVFile.ini"}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::string temporary = (file.parent_path() / ("." + file.filename().string() + ".~calivo-XXXXXX")).string();
            if (CreateHeldFile(temporary) >= 0) ::raise(SIGKILL);
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    // And one that runs: this process holds its temporary.
    std::string running = (windows / ".KVFile.ini.~calivo-XXXXXX").string();
    const int holder = CreateHeldFile(running);
    ASSERT_GE(holder, 0);
    std::set<std::string> kept{fs::path(running).filename().string()};
    for (const char* users : {".KVFile.ini.backup", ".KVFile.ini.Mine01", ".KVFile.ini.abcdef"}) {
        WriteHostFile(windows / users, "mine");
        kept.insert(users);
    }
    WriteHostFile(root / ".registry.reg.backup", "mine");
    kept.insert(".registry.reg.backup");
    auto temporaries = [&] {
        std::set<std::string> names;
        for (const fs::path& folder : {root, windows})
            for (const auto& e : fs::directory_iterator(folder))
                if (e.path().filename().string().find(".reg.") != std::string::npos ||
                    e.path().filename().string().find(".ini.") != std::string::npos)
                    names.insert(e.path().filename().string());
        return names;
    };
    ASSERT_EQ(temporaries().size(), kept.size() + 2);

    SetupOptions options;
    options.Root = root;
    options.Package = box.Package();
    SetupPlatform start(options, nullptr);
    EXPECT_TRUE(start.Ok()) << start.Error();
    EXPECT_EQ(temporaries(), kept);
    ::close(holder);
}

// The installer's rewrites of KVFile.ini leave it its owner, group and permissions: another
// user's file stays theirs, so that user's programs can still write it.
TEST(SharedStateTest, KVFileIniStaysItsOwners)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
    SetupSandbox box;
    box.Write("C:\\Windows\\KVFile.ini", "[ClientPath]\r\nHost=C:\\Apps;Host\r\n");
    const fs::path kv = box.Host("C:\\Windows\\KVFile.ini");
    ASSERT_EQ(::chown(kv.c_str(), 1000, 1000), 0);
    ASSERT_EQ(::chmod(kv.c_str(), 0664), 0);
    EXPECT_EQ(SharedState::WriteSetupProcessId(4321), "");
    ASSERT_TRUE(SharedState::WriteCheckVersion("Tool", 3));
    struct stat st {};
    ASSERT_EQ(::stat(kv.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1000u);
    EXPECT_EQ(st.st_gid, 1000u);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(SharedState::DeleteSetupProcessId(), "");
    ASSERT_EQ(::stat(kv.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1000u);
    EXPECT_EQ(st.st_gid, 1000u);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
}

// C:\Windows swapped for a link to a folder outside the sandbox just as KVFile.ini is written:
// nothing goes there, and the write says why it failed.
TEST(SharedStateTest, AWindowsFolderSwappedForALinkTakesNoStateFile)
{
    SetupSandbox box;
    WriteHostFile(box.Outside() / "KVFile.ini", "[General]\r\nOther=1\r\n");
    const fs::path windows = box.Host("C:\\Windows");
    bool swapped = false;
    SetFileWriteHookForTests([&] {
        if (swapped) return;
        fs::rename(windows, windows.string() + ".moved");
        fs::create_directory_symlink(box.Outside(), windows);
        swapped = true;
    });
    const std::string error = SharedState::WriteSetupProcessId(4321);
    SetFileWriteHookForTests(nullptr);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(error, "a symbolic link stands on the path");
    EXPECT_EQ(TreeListing(box.Outside()), "KVFile.ini = [General]\r\nOther=1\r\n\n");
}
