#include "platform/file/SyncFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "tests/platform/CoreTemp.h"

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

} // namespace
