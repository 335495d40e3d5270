// Whole-file writes on real files: a failure at any point keeps the old file and says why.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <iterator>
#include <set>
#include <vector>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file/AtomicFile.h"
#include "platform/file/Beneath.h"
#include "platform/file/HeldFile.h"

namespace {

namespace fs = std::filesystem;

struct AtomicFileTest : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "atomicfile.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        SetFileWriteFailureForTests(-1);
        SetNthFileWriteFailureForTests(0);
        SetNthFolderSyncFailureForTests(0);
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
    static std::string Read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    size_t EntriesIn() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
};

TEST_F(AtomicFileTest, WritesAndReplacesWholeFilesKeepingTheirMode)
{
    const fs::path file = dir / "Bank.cfg";
    ASSERT_TRUE(WriteFileAtomically(file.string(), "first"));
    ::chmod(file.c_str(), 0600);
    ASSERT_TRUE(WriteFileAtomically(file.string(), std::string(1000, 'x')));
    EXPECT_EQ(Read(file), std::string(1000, 'x'));
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(EntriesIn(), 1u) << "no temporary file is left beside the target";

    // A new file gets what open() would give it under the process's umask, which stays as it was.
    const mode_t before = ::umask(027);
    EXPECT_EQ(CurrentUmask(), 027u);
    ASSERT_TRUE(WriteFileAtomically((dir / "new.cfg").string(), "new"));
    EXPECT_EQ(::umask(before), 027u);
    ASSERT_EQ(::stat((dir / "new.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(AtomicFileTest, AFullDiskKeepsTheOldFileAndSaysWhy)
{
    const fs::path file = dir / "CommServer.ini";
    ASSERT_TRUE(WriteFileAtomically(file.string(), "[Modbus_RS232]\nDevice=/dev/ttyS0\n"));
    SetFileWriteFailureForTests(5);
    const FileWriteResult r = WriteFileAtomically(file.string(), std::string(4096, 'y'));
    EXPECT_FALSE(r.Written);
    EXPECT_FALSE(r.Replaced);
    EXPECT_NE(r.Error.find("No space"), std::string::npos) << r.Error;
    EXPECT_EQ(Read(file), "[Modbus_RS232]\nDevice=/dev/ttyS0\n");
    EXPECT_EQ(EntriesIn(), 1u);
}

TEST_F(AtomicFileTest, AFolderThatCannotBeWrittenIsReported)
{
    const FileWriteResult missing = WriteFileAtomically((dir / "no" / "such" / "x.pst").string(), "x");
    EXPECT_FALSE(missing.Written);
    EXPECT_FALSE(missing.Error.empty());
    if (::geteuid() != 0) {   // root writes anywhere
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(WriteFileAtomically((dir / "x.pst").string(), "x").Written);
    }
}

TEST_F(AtomicFileTest, AFileHeadGivesTheSizeAndAtMostTheBytesAsked)
{
    const fs::path file = dir / "P1.pst";
    ASSERT_TRUE(WriteFileAtomically(file.string(), std::string(2000, 'z')));
    const FileHead head = ReadFileHead(file.string(), 1500);
    EXPECT_TRUE(head.Read);
    EXPECT_EQ(head.Size, 2000u);
    EXPECT_EQ(head.Bytes, std::vector<unsigned char>(1500, 'z'));
    const FileHead small = ReadFileHead(file.string(), 1 << 20);
    EXPECT_EQ(small.Bytes.size(), 2000u);
    for (const fs::path& bad : {dir / "missing.pst", dir}) {
        const FileHead h = ReadFileHead(bad.string(), 10);
        EXPECT_FALSE(h.Read) << bad;
        EXPECT_FALSE(h.Error.empty());
    }
}

// Space kept aside in a folder carries one whole-file write there once the disk is full, and only
// while it is armed; the nth-write seam fails that write and every later one.
TEST_F(AtomicFileTest, SpaceKeptAsideCarriesOneWriteOnAFullDisk)
{
    const std::string target = (dir / "state.ini").string();
    ASSERT_TRUE(WriteFileAtomically(target, "first").Written);
    SpaceReserve reserve;
    std::string error;
    ASSERT_TRUE(reserve.Make(dir.string(), 4096, &error)) << error;
    EXPECT_EQ(EntriesIn(), 2u);

    SetNthFileWriteFailureForTests(1);
    FileWriteResult unarmed = WriteFileAtomically(target, "second");
    EXPECT_FALSE(unarmed.Written);
    EXPECT_EQ(unarmed.Error, "No space left on device");
    std::string folderError;
    EXPECT_FALSE(CreateFolderChecked((dir / "sub").string(), &folderError));
    EXPECT_EQ(folderError, "No space left on device");
    {
        ArmedSpaceReserve armed(reserve);
        EXPECT_FALSE(WriteFileAtomically(target, std::string(5000, 'x')).Written) << "more than was kept aside";
        EXPECT_TRUE(WriteFileAtomically(target, "third").Written);
        EXPECT_FALSE(WriteFileAtomically(target, "fourth").Written) << "used up";
    }
    SetNthFileWriteFailureForTests(0);
    EXPECT_EQ(Read(target), "third");
    EXPECT_EQ(EntriesIn(), 1u);
    EXPECT_FALSE(reserve.Ready());

    SetNthFileWriteFailureForTests(2);
    EXPECT_TRUE(WriteFileAtomically(target, "fifth").Written);
    EXPECT_FALSE(reserve.Make(dir.string(), 4096, &error));
    EXPECT_EQ(error, "No space left on device");
    SetNthFileWriteFailureForTests(0);
    EXPECT_EQ(EntriesIn(), 1u);
}

// A rewrite killed after it made its temporary leaves it beside the file; the next rewrite of the
// same file removes it, but neither the temporary of a writer that still runs (held) nor any file
// that is not of exactly that shape: the user's own, however alike, another file's temporary, and
// an older version's unmarked one, which cannot be told from a user's file. A save that fails
// takes none of them either.
TEST_F(AtomicFileTest, OnlyAKilledRewritesTemporaryGoesAtTheNextRewrite)
{
    const std::string target = (dir / "Bank.cfg").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::string temporary = (dir / ".Bank.cfg.~calivo-XXXXXX").string();
        if (CreateHeldFile(temporary) >= 0) ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string running = (dir / ".Bank.cfg.~calivo-XXXXXX").string();
    const int holder = CreateHeldFile(running);
    ASSERT_GE(holder, 0);
    std::set<std::string> kept{"Bank.cfg", fs::path(running).filename().string()};
    for (const char* alike : {".Bank.cfg.before-run", ".Bank.cfg.backup", ".Bank.cfg.abcdef", ".Bank.cfg.Ab12Cd",
                              ".Other.cfg.~calivo-Ab12Cd", ".Bank.cfg.~calivo-short", ".Bank.cfg.~calivo-Ab12Cd.set",
                              ".Bank.cfg~calivo-Ab12Cd", "Bank.cfg.~calivo-Ab12Cd"}) {
        std::ofstream(dir / alike) << "keep";
        kept.insert(alike);
    }
    auto names = [&] {
        std::set<std::string> all;
        for (const auto& e : fs::directory_iterator(dir)) all.insert(e.path().filename().string());
        return all;
    };

    ASSERT_TRUE(WriteFileAtomically(target, "saved").Written);
    EXPECT_EQ(names(), kept);
    SetNthFileWriteFailureForTests(1);
    EXPECT_FALSE(WriteFileAtomically(target, "not saved").Written);
    SetNthFileWriteFailureForTests(0);
    EXPECT_EQ(RemoveAbandonedTemporaries(target), 0);
    EXPECT_EQ(names(), kept);
    EXPECT_EQ(Read(target), "saved");
    ::close(holder);
}

// Every name the folder takes can be saved, up to its longest (255 bytes here): the temporary's
// name takes a shorter part of it where the whole would not fit, cut at a character's start, and
// a killed writer's temporary of such a name goes at the next save as any other.
TEST_F(AtomicFileTest, NamesUpToTheLongestSaveAndTheirTemporariesGo)
{
    const std::string e = "\xC3\xA9";   // é, two bytes
    const std::vector<std::string> names = {
        std::string(238, 'n'),        std::string(239, 'n'),          std::string(240, 'n'), std::string(251, 'n') + ".set",
        std::string(238, 'n') + e + std::string(15, 'n'),   // the cut falls inside the é
        std::string(237, 'n') + e + std::string(16, 'n'),   // the cut falls just after it
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        const fs::path file = dir / name;
        ASSERT_TRUE(WriteFileAtomically(file.string(), "first").Written);
        FileWriteResult second = WriteFileAtomically(file.string(), "second");
        EXPECT_TRUE(second.Written) << second.Error;
        EXPECT_EQ(Read(file), "second");
        EXPECT_EQ(EntriesIn(), 1u);
        fs::remove(file);
    }

    // The temporary of the 255-byte name with the é: the name's first 238 bytes, before the é.
    const std::string longest = names[4];
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::string temporary = (dir / ("." + std::string(238, 'n') + ".~calivo-XXXXXX")).string();
        if (CreateHeldFile(temporary) >= 0) ::raise(SIGKILL);
        ::_exit(1);
    }
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    ASSERT_EQ(EntriesIn(), 1u);
    ASSERT_TRUE(WriteFileAtomically((dir / longest).string(), "saved").Written);
    EXPECT_EQ(EntriesIn(), 1u) << "the killed writer's temporary is still there";
}

// A save to a symbolic link writes the file that the link leads to, replaced whole in that file's
// folder, and keeps the link: a link given by its full path or relative to its own folder, one
// that leads to another link, one whose file is not there yet. One whose file's folder is missing,
// or a chain that goes round, is no save and says why. Beneath a confinement root a link is
// never followed: it is replaced, and what it leads to stays as it was.
TEST_F(AtomicFileTest, ASaveThroughALinkWritesItsFileAndKeepsTheLink)
{
    const fs::path files = dir / "files", elsewhere = dir / "elsewhere";
    fs::create_directories(files / "sub");
    fs::create_directories(elsewhere);
    struct Case {
        const char* what;
        std::string link;                      // in files/
        std::vector<std::pair<std::string, std::string>> links;   // name in files/ -> its text
        fs::path written;                      // empty: the save fails
        std::string why;
    } cases[] = {
        {"by its full path", "a.set", {{"a.set", (elsewhere / "a.set").string()}}, elsewhere / "a.set", ""},
        {"relative to its folder", "sub/b.set", {{"sub/b.set", "../../elsewhere/b.set"}}, elsewhere / "b.set", ""},
        {"to another link", "c.set", {{"c.set", "sub/c2.set"}, {"sub/c2.set", (elsewhere / "c.set").string()}},
         elsewhere / "c.set", ""},
        {"to a file not there yet", "d.set", {{"d.set", (elsewhere / "new.set").string()}}, elsewhere / "new.set", ""},
        {"to a folder that is not there", "e.set", {{"e.set", (elsewhere / "missing" / "e.set").string()}}, "",
         "No such file or directory (the link leads to " + (elsewhere / "missing" / "e.set").string() + ")"},
        {"round in a circle", "f.set", {{"f.set", "f2.set"}, {"f2.set", "f.set"}}, "",
         "Too many levels of symbolic links (the link leads to f.set)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.written.empty() && c.written.filename() != "new.set") std::ofstream(c.written) << "old";
        for (const auto& [name, text] : c.links) fs::create_symlink(text, files / name);
        const FileWriteResult r = WriteFileAtomically((files / c.link).string(), "saved");
        for (const auto& [name, text] : c.links) {
            EXPECT_TRUE(fs::is_symlink(files / name)) << name;
            EXPECT_EQ(fs::read_symlink(files / name), text);
        }
        if (c.written.empty()) {
            EXPECT_FALSE(r.Written);
            EXPECT_EQ(r.Error, c.why);
            continue;
        }
        EXPECT_TRUE(r.Written) << r.Error;
        EXPECT_EQ(Read(c.written), "saved");
        EXPECT_EQ(Read(files / c.link), "saved");
    }
    std::set<std::string> written;
    for (const auto& e : fs::directory_iterator(elsewhere)) written.insert(e.path().filename().string());
    EXPECT_EQ(written, (std::set<std::string>{"a.set", "b.set", "c.set", "new.set"})) << "no temporary left";

    const WriteConfinement confined(files.string());
    EXPECT_TRUE(WriteFileAtomically((files / "a.set").string(), "replaced").Written);
    EXPECT_FALSE(fs::is_symlink(files / "a.set"));
    EXPECT_EQ(Read(files / "a.set"), "replaced");
    EXPECT_EQ(Read(elsewhere / "a.set"), "saved");
}

// A rewrite keeps the owner, group and permissions of the file it replaces, set-id bits too:
// rewritten by root, another user's file stays that user's. A user who may not give the file its
// owner and group keeps its permissions and makes it their own.
TEST_F(AtomicFileTest, ARewriteKeepsTheOwnerGroupAndPermissions)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
    struct Case {
        const char* what;
        uid_t writer;   // the child's user and group (0: root)
        uid_t uid;
        gid_t gid;
        mode_t mode;
        uid_t uidAfter;
        gid_t gidAfter;
    } cases[] = {
        {"another user's file, root's group", 0, 1000, 0, 0640, 1000, 0},
        {"another user's file and group", 0, 1000, 1000, 0664, 1000, 1000},
        {"set-id bits", 0, 1000, 1000, 06750, 1000, 1000},
        {"the user's own file in a group not theirs", 1000, 1000, 0, 0640, 1000, 1000},
    };
    fs::permissions(dir, fs::perms::all);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / "P1.pst";
        std::ofstream(file) << "old";
        ASSERT_EQ(::chown(file.c_str(), c.uid, c.gid), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (c.writer != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(c.writer) != 0 || ::setuid(c.writer) != 0))
                ::_exit(2);
            ::_exit(WriteFileAtomically(file.string(), "new").Written ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(Read(file), "new");
        EXPECT_EQ(st.st_uid, c.uidAfter);
        EXPECT_EQ(st.st_gid, c.gidAfter);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
}

// The rename reaches the disk only with its folder: a folder that cannot be synced is no write,
// also for one carried by the space kept aside.
TEST_F(AtomicFileTest, AFolderThatCannotBeSyncedIsNoWrite)
{
    const std::string target = (dir / "state.ini").string();
    ASSERT_TRUE(WriteFileAtomically(target, "first").Written);
    SetNthFolderSyncFailureForTests(1);
    FileWriteResult r = WriteFileAtomically(target, "second");
    EXPECT_FALSE(r.Written);
    EXPECT_EQ(r.Error, "Input/output error");
    EXPECT_TRUE(r.Replaced);
    EXPECT_TRUE(WriteFileAtomically(target, "third").Written) << "only the one sync fails";

    SpaceReserve reserve;
    std::string error;
    ASSERT_TRUE(reserve.Make(dir.string(), 4096, &error)) << error;
    ArmedSpaceReserve armed(reserve);
    SetNthFileWriteFailureForTests(1);
    SetNthFolderSyncFailureForTests(1);
    r = WriteFileAtomically(target, "fourth");
    SetNthFolderSyncFailureForTests(0);
    EXPECT_FALSE(r.Written);
    EXPECT_EQ(r.Error, "Input/output error");
    EXPECT_TRUE(r.Replaced);
    EXPECT_FALSE(reserve.Ready()) << "the reserve was used";
}

// A held file named where nothing may be replaced (a single file's target on a file system without
// unnamed files): what is at the target stays, and the held file keeps its own name.
TEST_F(AtomicFileTest, AHeldFileNamedWithoutReplacingLeavesWhatIsThere)
{
    const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    std::string name = ".Tool.exe.~setup-XXXXXX";
    const int fd = CreateHeldFileAt(folder, name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "copy", 4), 4);
    std::ofstream(dir / "Tool.exe") << "USER FILE";
    EXPECT_FALSE(RenameHeldFileAt(folder, name, "Tool.exe", false));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Read(dir / "Tool.exe"), "USER FILE");
    EXPECT_EQ(Read(dir / name), "copy");
    EXPECT_TRUE(RenameHeldFileAt(folder, name, "Other.exe", false));
    EXPECT_EQ(Read(dir / "Other.exe"), "copy");
    ::close(fd);
    ::close(folder);
}

}  // namespace
