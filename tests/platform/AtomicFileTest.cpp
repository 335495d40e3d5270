// Whole-file writes on real files: a failure at any point keeps the old file and says why.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <set>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file/AtomicFile.h"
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
}

TEST_F(AtomicFileTest, AFullDiskKeepsTheOldFileAndSaysWhy)
{
    const fs::path file = dir / "CommServer.ini";
    ASSERT_TRUE(WriteFileAtomically(file.string(), "[Modbus_RS232]\nDevice=/dev/ttyS0\n"));
    SetFileWriteFailureForTests(5);
    const FileWriteResult r = WriteFileAtomically(file.string(), std::string(4096, 'y'));
    EXPECT_FALSE(r.Written);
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
// same file removes it, but neither the temporary of a writer that still runs (held) nor a file
// that merely looks alike.
TEST_F(AtomicFileTest, AKilledRewritesTemporaryGoesAtTheNextRewriteAndARunningOnesStays)
{
    const std::string target = (dir / "Bank.cfg").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::string temporary = (dir / ".Bank.cfg.XXXXXX").string();
        if (CreateHeldFile(temporary) >= 0) ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string running = (dir / ".Bank.cfg.XXXXXX").string();
    const int holder = CreateHeldFile(running);
    ASSERT_GE(holder, 0);
    for (const char* alike : {".Bank.cfg.before-run", ".Other.cfg.Ab12Cd"}) std::ofstream(dir / alike) << "keep";
    ASSERT_EQ(EntriesIn(), 4u);

    ASSERT_TRUE(WriteFileAtomically(target, "saved").Written);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"Bank.cfg", fs::path(running).filename().string(), ".Bank.cfg.before-run",
                                            ".Other.cfg.Ab12Cd"}));
    ::close(holder);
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
