#include "platform/file/SyncFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

#include "tests/platform/CoreTemp.h"

namespace fs = std::filesystem;

namespace {

// Each kind of descriptor the installer might hand over, in one batch, so a result landing on the
// wrong index shows.
TEST(SyncFilesTest, EachDescriptorGetsItsOwnResultInOrder)
{
    CoreTemp temp;
    int written = ::open(temp.Write("a.dat", std::string(100000, 'a')).c_str(), O_WRONLY);
    int readOnly = ::open(temp.Write("b.dat", "b").c_str(), O_RDONLY);
    int folder = ::open(temp.Path().c_str(), O_RDONLY | O_DIRECTORY);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ASSERT_GE(written, 0);
    ASSERT_GE(readOnly, 0);
    ASSERT_GE(folder, 0);

    struct Case {
        bool dataOnly;
        std::vector<int> expected;
    } cases[] = {
        {true, {0, EBADF, 0, EINVAL, 0, EBADF}},
        {false, {0, EBADF, 0, EINVAL, 0, EBADF}},
    };
    for (const Case& c : cases) {
        std::vector<int> results = SyncFiles({written, -1, readOnly, pipeEnds[1], folder, 1 << 20}, [] {}, c.dataOnly);
        EXPECT_EQ(results, c.expected) << "dataOnly " << c.dataOnly;
    }
    for (int fd : {written, readOnly, folder, pipeEnds[0], pipeEnds[1]}) ::close(fd);
}

// The write-back alone (for file systems whose journal commits in order): the same results in
// order, a file's data written and a descriptor that has none said so.
TEST(SyncFilesTest, WrittenBackFilesGetTheirOwnResultsInOrder)
{
    CoreTemp temp;
    const int written = ::open(temp.Write("a.dat", std::string(100000, 'a')).c_str(), O_WRONLY);
    int pipeEnds[2];
    ASSERT_GE(written, 0);
    ASSERT_EQ(::pipe(pipeEnds), 0);
    EXPECT_EQ(WriteBackFiles({written, -1, pipeEnds[1]}, [] {}), (std::vector<int>{0, EBADF, ESPIPE}));
    EXPECT_TRUE(WriteBackFiles({}, [] { ADD_FAILURE() << "pumped for nothing"; }).empty());
    for (int fd : {written, pipeEnds[0], pipeEnds[1]}) ::close(fd);
}

TEST(SyncFilesTest, AnEmptyBatchReturnsAtOnceWithoutPumping)
{
    bool pumped = false;
    EXPECT_TRUE(SyncFiles({}, [&] { pumped = true; }).empty());
    EXPECT_FALSE(pumped);
}

// A sync that takes its time, made deterministic: the first task is held until the caller has
// pumped a few times, so pumping that is not done while tasks run (a join before the loop, a
// single descriptor run on the caller) leaves it held and shows in its result. The other tasks
// end first, so their results must still land on their own indexes.
TEST(SyncFilesTest, TheCallerPumpsOnItsOwnThreadWhileATaskIsUnderWay)
{
    for (std::size_t count : {std::size_t{1}, std::size_t{5}}) {
        for (unsigned workers : {1u, 4u}) {
            std::promise<void> released;
            std::shared_future<void> release = released.get_future().share();
            const std::thread::id caller = std::this_thread::get_id();
            int pumps = 0;
            bool pumpedElsewhere = false;
            std::vector<int> results = RunOnWorkers(
                count, nullptr,
                [&](std::size_t i) {
                    if (i == 0 && release.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return -1;
                    return static_cast<int>(i) + 100;
                },
                [&] {
                    pumpedElsewhere = pumpedElsewhere || std::this_thread::get_id() != caller;
                    if (++pumps == 3) released.set_value();
                },
                workers);
            std::vector<int> expected;
            for (std::size_t i = 0; i < count; ++i) expected.push_back(static_cast<int>(i) + 100);
            EXPECT_EQ(results, expected) << count << " tasks on " << workers << " workers";
            EXPECT_GE(pumps, 3);
            EXPECT_FALSE(pumpedElsewhere);
        }
    }
}

// The installer's pumping runs its window's handlers, which may throw: the exception reaches the
// caller once the tasks under way are over, and no task outlives the call.
TEST(SyncFilesTest, AnExceptionFromThePumpingWaitsForTheTasksUnderWay)
{
    std::promise<void> released;
    std::shared_future<void> release = released.get_future().share();
    std::atomic<int> ended{0};
    EXPECT_THROW(RunOnWorkers(
                     3, nullptr,
                     [&](std::size_t) {
                         release.wait_for(std::chrono::seconds(20));
                         ++ended;
                         return 0;
                     },
                     [&] {
                         released.set_value();
                         throw std::runtime_error("a handler failed");
                     },
                     3),
                 std::runtime_error);
    EXPECT_EQ(ended.load(), 3);
}

// Once the pumping has thrown, no task starts any more, on any thread: the threads' own tasks end
// and nothing after them. The tasks under way end at different times (the first started, last),
// so a thread stopped only when the one before it has been joined would take up more meanwhile.
TEST(SyncFilesTest, NoTaskStartsAfterThePumpingHasThrown)
{
    constexpr unsigned workers = 4;
    std::atomic<int> started{0};
    int startedWhenThrown = -1;
    EXPECT_THROW(RunOnWorkers(
                     200, nullptr,
                     [&](std::size_t) {
                         const int order = started++;
                         if (order < static_cast<int>(workers))
                             std::this_thread::sleep_for(std::chrono::milliseconds(100 * (workers - order)));
                         return 0;
                     },
                     [&] {
                         // Every thread has its first task under way.
                         for (int i = 0; i < 2000 && started < static_cast<int>(workers); ++i)
                             std::this_thread::sleep_for(std::chrono::milliseconds(1));
                         startedWhenThrown = started;
                         throw std::runtime_error("a handler failed");
                     },
                     workers),
                 std::runtime_error);
    EXPECT_EQ(startedWhenThrown, static_cast<int>(workers));
    EXPECT_EQ(started.load(), startedWhenThrown);
}

// The work given alone runs on a thread of its own while the caller pumps, and what it throws
// reaches the caller.
TEST(SyncFilesTest, OneLongPieceOfWorkRunsBesideThePumping)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> pumps{0};
    std::thread::id ranOn;
    RunWhileWaiting(
        [&] {
            ranOn = std::this_thread::get_id();
            for (int i = 0; i < 20000 && pumps < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&] { ++pumps; });
    EXPECT_NE(ranOn, caller);
    EXPECT_GE(pumps.load(), 3);
    EXPECT_THROW(RunWhileWaiting([] { throw std::runtime_error("the disk failed"); }, [] {}), std::runtime_error);
}

// Runs a command of the system's tools; true when it succeeded.
bool Succeeds(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// An ext4 file system with its journal, then mounted again on the same device (so under the same
// device number) without it: the answer follows, also in a process that asked before; a copy's
// cache, made for the copy, asks the same.
TEST(SyncFilesTest, AFileSystemMountedAgainWithoutItsJournalIsAskedAgain)
{
    CoreTemp temp;
    const std::string image = (temp / "ext4.img").string(), mountPoint = (temp / "mnt").string();
    fs::create_directories(mountPoint);
    if (::geteuid() != 0 || !Succeeds("truncate -s 16M " + image) || !Succeeds("mkfs.ext4 -q -F " + image))
        GTEST_SKIP() << "an ext4 file system cannot be made here (root, mkfs.ext4)";
    std::string device;
    std::FILE* attach = ::popen(("losetup -f --show " + image + " 2>/dev/null").c_str(), "r");
    char line[256] = {};
    if (attach && std::fgets(line, sizeof line, attach)) device = line;
    if (attach) ::pclose(attach);
    while (!device.empty() && device.back() == '\n') device.pop_back();
    if (device.empty()) GTEST_SKIP() << "no loop device here";
    struct Detached {
        std::string Device, MountPoint;
        ~Detached()
        {
            ::umount2(MountPoint.c_str(), MNT_DETACH);
            Succeeds("losetup -d " + Device);
        }
    } detached{device, mountPoint};
    auto mounted = [&] {
        if (::mount(device.c_str(), mountPoint.c_str(), "ext4", 0, nullptr) != 0) return -1;
        return ::open(mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    };

    int folder = mounted();
    if (folder < 0) GTEST_SKIP() << "the loop device cannot be mounted here";
    EXPECT_TRUE(CommitsInOrder(folder));
    EXPECT_TRUE(CommitOrderCache().CommitsInOrder(folder));
    ::close(folder);
    ASSERT_EQ(::umount2(mountPoint.c_str(), 0), 0);
    ASSERT_TRUE(Succeeds("tune2fs -O ^has_journal " + device));
    folder = mounted();
    ASSERT_GE(folder, 0);
    EXPECT_FALSE(CommitsInOrder(folder));
    EXPECT_FALSE(CommitOrderCache().CommitsInOrder(folder));
    ::close(folder);
}

} // namespace
