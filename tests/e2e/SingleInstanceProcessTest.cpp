// Starts of the real program: a second start in the same session asks the first to come forward
// and exits; nothing another user can leave in the shared temporary folder stops or silences a
// start; without a private folder for the lock the program says so and runs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include <gtest/gtest.h>

#include "calivo/Startup.h"
#include "harness/ChildProcess.h"
#include "platform/win/SingleInstance.h"
#include "tests/support/PrivateSession.h"

namespace {

bool IsSocket(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SingleInstanceProcessTest : public PrivateSessionTest {
protected:
    // Every start here sees its own runtime and temporary folders, so runs of this test in
    // other checkouts on the machine never meet these instances.
    SingleInstanceProcessTest() : PrivateSessionTest("calivo-starts-", ":7") {}
    void TearDown() override
    {
        if (first_ > 0) harness::Terminate(first_);
        PrivateSessionTest::TearDown();
    }
    // Starts the program with its standard error in a file of the test folder.
    void StartFirst()
    {
        const int err = ::open(ErrorLog().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        first_ = harness::Spawn({Program()}, -1, err);
        ::close(err);
    }
    static std::string Program() { return std::string(CALIVO_BIN_DIR) + "/calivo"; }
    std::string ErrorLog() const { return base_ + "/first.err"; }

    pid_t first_ = -1;
};

TEST_F(SingleInstanceProcessTest, ASecondStartRaisesTheFirstWhateverSquatsTheOldSharedName)
{
    // Earlier versions listened at this fixed name in the shared temporary folder; another user
    // who got there first silenced every start (a socket) or turned the lock off (a file).
    const std::string oldName = OldSharedName(ApplicationTitle);
    SquatterSocket squatter(oldName);
    ASSERT_TRUE(squatter.Listening());
    std::ofstream(oldName + ".lock") << "x";

    const std::string socket = SingleInstance(ApplicationTitle).ServerName();
    ASSERT_EQ(socket.rfind(runtime_ + "/", 0), 0u) << socket;
    StartFirst();
    ASSERT_TRUE(harness::WaitUntil([&] { return IsSocket(socket); }, std::chrono::seconds(20)))
        << Contents(ErrorLog());

    int exitCode = -2;
    harness::RunAndCapture({Program()}, &exitCode, std::chrono::seconds(20));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(::kill(first_, 0), 0);   // the first one still runs
    EXPECT_FALSE(squatter.Contacted());   // and nobody asked the squatter
}

// run.sh asks a program only to bring up the copy that runs (--raise-only): without one it ends 1
// and starts nothing; with one, on the same display however spelt, it ends 0.
TEST_F(SingleInstanceProcessTest, AStartAskedOnlyToRaiseStartsNothingOfItsOwn)
{
    const std::string socket = SingleInstance(ApplicationTitle).ServerName();
    int exitCode = -2;
    harness::RunAndCapture({Program(), "--raise-only"}, &exitCode, std::chrono::seconds(20));
    EXPECT_EQ(exitCode, 1);
    EXPECT_FALSE(IsSocket(socket));

    StartFirst();
    ASSERT_TRUE(harness::WaitUntil([&] { return IsSocket(socket); }, std::chrono::seconds(20)))
        << Contents(ErrorLog());
    env_.Set("DISPLAY", ":7.0");
    harness::RunAndCapture({Program(), "--raise-only"}, &exitCode, std::chrono::seconds(20));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(::kill(first_, 0), 0);
}

TEST_F(SingleInstanceProcessTest, WithoutAPrivateFolderForTheLockTheProgramSaysSoAndRuns)
{
    env_.Set("XDG_RUNTIME_DIR", nullptr);
    std::ofstream(temp_ + "/calivo-runtime-" + std::to_string(::geteuid())) << "squatted";
    StartFirst();
    EXPECT_TRUE(harness::WaitUntil([&] {
        return Contents(ErrorLog()).find("could not make sure that only one copy of it runs") != std::string::npos;
    }, std::chrono::seconds(20))) << Contents(ErrorLog());
    EXPECT_EQ(::kill(first_, 0), 0);
}

} // namespace
