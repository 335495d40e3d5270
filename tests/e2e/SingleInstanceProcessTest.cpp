// Starts of the real program: a second start in the same session asks the first to come forward
// and exits; nothing another user can leave in the shared temporary folder stops or silences a
// start; without a private folder for the lock the program says so and runs.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include "calivo/Startup.h"
#include "platform/win/SingleInstance.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EnvironmentGuard.h"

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

class SingleInstanceProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every start here sees its own runtime and temporary folders, so runs of this test in
        // other checkouts on the machine never meet these instances.
        base_ = testsupport::MakeTempFolder("calivo-starts-");
        runtime_ = base_ + "/runtime";
        temp_ = base_ + "/tmp";
        std::filesystem::create_directory(runtime_);
        std::filesystem::create_directory(temp_);
        ::chmod(runtime_.c_str(), 0700);
        env_.Set("XDG_RUNTIME_DIR", runtime_);
        env_.Set("TMPDIR", temp_);
        env_.Set("WAYLAND_DISPLAY", nullptr);
        env_.Set("DISPLAY", ":7");
    }
    void TearDown() override
    {
        if (first_ > 0) testsupport::Terminate(first_);
        std::filesystem::remove_all(base_);
    }
    // Starts the program with its standard error in a file of the test folder.
    void StartFirst()
    {
        const int err = ::open(ErrorLog().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        first_ = testsupport::Spawn({Program()}, -1, err);
        ::close(err);
    }
    static std::string Program() { return std::string(CALIVO_BIN_DIR) + "/calivo"; }
    std::string ErrorLog() const { return base_ + "/first.err"; }

    EnvironmentGuard env_;
    std::string base_, runtime_, temp_;
    pid_t first_ = -1;
};

TEST_F(SingleInstanceProcessTest, ASecondStartRaisesTheFirstWhateverSquatsTheOldSharedName)
{
    // Earlier versions listened at this fixed name in the shared temporary folder; another user
    // who got there first silenced every start (a socket) or turned the lock off (a file).
    const std::string hash =
        QCryptographicHash::hash(ApplicationTitle, QCryptographicHash::Sha1).toHex().left(16).toStdString();
    const std::string oldName = temp_ + "/calivo-instance-" + std::to_string(::getuid()) + "-" + hash;
    const int squatter = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", oldName.c_str());
    ASSERT_EQ(::bind(squatter, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(squatter, 8), 0);
    std::ofstream(oldName + ".lock") << "x";

    const std::string socket = SingleInstance(ApplicationTitle).ServerName();
    ASSERT_EQ(socket.rfind(runtime_ + "/", 0), 0u) << socket;
    StartFirst();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return IsSocket(socket); }, std::chrono::seconds(20)))
        << Contents(ErrorLog());

    int exitCode = -2;
    testsupport::RunAndCapture({Program()}, &exitCode, std::chrono::seconds(20));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(::kill(first_, 0), 0);   // the first one still runs
    EXPECT_LT(::accept(squatter, nullptr, nullptr), 0);   // and nobody asked the squatter
    ::close(squatter);
}

TEST_F(SingleInstanceProcessTest, WithoutAPrivateFolderForTheLockTheProgramSaysSoAndRuns)
{
    env_.Set("XDG_RUNTIME_DIR", nullptr);
    std::ofstream(temp_ + "/calivo-runtime-" + std::to_string(::geteuid())) << "squatted";
    StartFirst();
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        return Contents(ErrorLog()).find("could not make sure that only one copy of it runs") != std::string::npos;
    }, std::chrono::seconds(20))) << Contents(ErrorLog());
    EXPECT_EQ(::kill(first_, 0), 0);
}

} // namespace
