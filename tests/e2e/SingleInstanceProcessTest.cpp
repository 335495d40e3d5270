// Two starts of the real program: the second asks the first to come forward and exits.
#include <csignal>
#include <filesystem>

#include <QDir>
#include <gtest/gtest.h>

#include "calivo/Startup.h"
#include "platform/win/SingleInstance.h"
#include "tests/support/ChildProcess.h"

namespace {

TEST(SingleInstanceProcessTest, ASecondStartRaisesTheFirstAndExitsAtOnce)
{
    const std::string program = std::string(CALIVO_BIN_DIR) + "/calivo";
    const std::string socket = (QDir::tempPath() + "/").toStdString() + SingleInstance(ApplicationTitle).ServerName();
    ASSERT_FALSE(SingleInstance(ApplicationTitle).RaiseRunningInstance()) << "another instance of the program runs";
    // A socket left by an instance that was killed is taken over by the next start; remove it
    // here so that its appearance below means the new instance listens.
    std::filesystem::remove(socket);
    const pid_t first = testsupport::Spawn({program}, -1, -1);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(20)));
    int exitCode = -2;
    testsupport::RunAndCapture({program}, &exitCode, std::chrono::seconds(20));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(::kill(first, 0), 0);   // the first one still runs
    testsupport::Terminate(first);
}

} // namespace
