// Real processes started with argument lists, never through a shell.
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CoreTemp.h"
#include "platform/file/Beneath.h"
#include "platform/win/AdminCheck.h"
#include "platform/win/ProcessRunner.h"

namespace fs = std::filesystem;

namespace {

// A program (a script, run from its descriptor like any other) that writes each argument on a
// line of its own into args.txt beside it, and into fds.txt whether descriptor 9 reached it.
fs::path ArgumentEcho(const CoreTemp& tmp)
{
    const fs::path out = tmp / "bin";
    fs::path p = tmp.Write("bin/echo-args", "#!/bin/sh\n"
                                           "out='" + (out / "args.txt").string() + "'\n"
                                           ": > \"$out\"\n"
                                           "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n"
                                           "if [ -e /dev/fd/9 ]; then echo open; else echo closed; fi > '" + (out / "fds.txt").string() + "'\n"
                                           "exit 3\n");
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    return p;
}

TEST(ProcessRunnerTest, ArgumentsArriveAsGivenAndTheCommandLineIsRecorded)
{
    CoreTemp tmp;
    fs::path program = ArgumentEcho(tmp);
    HostProcessRunner runner(tmp / "process.log");
    // A descriptor of the installer that is not closed at an exec goes nowhere all the same.
    const int held = ::open(tmp.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::dup2(held, 9), 9);
    ProcessCommand cmd{"C:\\Program Files\\Tool\\UnInstall.exe", program,
                       {"Install", "D:\\My Apps\\Tool", "x; rm -rf /", "$(id)", "say \"hi\"", ""}};
    StartResult started = runner.Start(cmd);
    ::close(9);
    ::close(held);
    ASSERT_TRUE(started.Started) << started.Error;
    int code = -1;
    ASSERT_TRUE(runner.Wait(started.Pid, 10000, &code));
    EXPECT_EQ(code, 3);
    EXPECT_EQ(CoreTemp::Read(tmp / "bin/args.txt"), "Install\nD:\\My Apps\\Tool\nx; rm -rf /\n$(id)\nsay \"hi\"\n\n");
    EXPECT_EQ(CoreTemp::Read(tmp / "bin/fds.txt"), "closed\n");
    const std::string line =
        "\"C:\\Program Files\\Tool\\UnInstall.exe\" Install \"D:\\My Apps\\Tool\" \"x; rm -rf /\" $(id) "
        "\"say \\\"hi\\\"\" \"\"";
    ASSERT_EQ(runner.CommandLines().size(), 1u);
    EXPECT_EQ(runner.CommandLines()[0], line);
    EXPECT_EQ(CoreTemp::Read(tmp / "process.log"), line + "\tstarted\n");
}

// The log is written in place beneath the root only while it is the root's own regular file:
// another name of an outside file (a hard link) is left as it was, a FIFO never holds a start
// (with or without a reader), and the programs are started all the same.
TEST(ProcessRunnerTest, ALogThatIsNoPlainFileOfItsOwnIsNeitherWrittenNorWaitedOn)
{
    CoreTemp tmp;
    const fs::path root = tmp / "root", outside = tmp / "outside.txt", log = root / "process.log";
    fs::create_directories(root);
    const WriteConfinement confined(root.string());
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool reader;
    } cases[] = {
        {"a hard link to an outside file", [&] { fs::create_hard_link(outside, log); }, false},
        {"a FIFO nobody reads", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0); }, false},
        {"a FIFO with a reader", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(log);
        tmp.Write("outside.txt", "the user's own\n");
        c.arrange();
        const int reader = c.reader ? ::open(log.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        HostProcessRunner runner(log);
        for (int i = 0; i < 2; ++i) {
            StartResult started = runner.Start({"true", "/bin/true", {}});
            ASSERT_TRUE(started.Started) << started.Error;
            EXPECT_TRUE(runner.Wait(started.Pid, 10000));
        }
        EXPECT_EQ(CoreTemp::Read(outside), "the user's own\n");
        if (reader >= 0) {
            char byte;
            EXPECT_LE(::read(reader, &byte, 1), 0) << "the FIFO was written";
            ::close(reader);
        }
    }
}

TEST(ProcessRunnerTest, WaitingIsBoundedAndMissingOrWorldWritableProgramsAreNotRun)
{
    CoreTemp tmp;
    HostProcessRunner runner;
    StartResult sleeper = runner.Start({"sleep", "/bin/sleep", {"5"}});
    ASSERT_TRUE(sleeper.Started);
    EXPECT_FALSE(runner.Wait(sleeper.Pid, 50));
    ::kill(sleeper.Pid, SIGKILL);
    EXPECT_TRUE(runner.Wait(sleeper.Pid, 10000));

    StartResult missing = runner.Start({"C:\\none.exe", tmp / "none.exe", {}});
    EXPECT_FALSE(missing.Started);
    EXPECT_NE(missing.Error, "");

    fs::path program = ArgumentEcho(tmp);
    fs::permissions(program, fs::perms::others_write, fs::perm_options::add);
    StartResult open = runner.Start({"x", program, {"a"}});
    EXPECT_FALSE(open.Started);
    EXPECT_NE(open.Error.find("every user"), std::string::npos);
    EXPECT_FALSE(fs::exists(tmp / "bin/args.txt"));

    fs::permissions(program, fs::perms::others_write, fs::perm_options::remove);
    fs::permissions(tmp / "bin", fs::perms::others_write, fs::perm_options::add);
    EXPECT_FALSE(runner.Start({"x", program, {"a"}}).Started);
    EXPECT_EQ(runner.CommandLines().size(), 4u);   // refused starts are recorded too
}

TEST(ProcessRunnerTest, WaitsForAProcessItDidNotStart)
{
    // The older uninstaller publishes the id of a process the installer did not start itself.
    HostProcessRunner starter, waiter;
    StartResult other = starter.Start({"sleep", "/bin/sleep", {"0.2"}});
    ASSERT_TRUE(other.Started);
    EXPECT_TRUE(waiter.Wait(other.Pid, 10000));
    EXPECT_TRUE(starter.Wait(other.Pid, 10000));
    EXPECT_TRUE(waiter.Wait(0, 0));   // no id published: nothing to wait for
}

TEST(ProcessRunnerTest, CommandLineQuotingFollowsWindowsRules)
{
    struct Case {
        std::string program;
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        {"Regsvr32", {"/s", "C:\\Program Files\\Tool\\a.dll"}, "Regsvr32 /s \"C:\\Program Files\\Tool\\a.dll\""},
        {"C:\\x\\RegAsm.exe", {"C:\\dir with\\"}, "C:\\x\\RegAsm.exe \"C:\\dir with\\\\\""},
        {"a", {"tab\there"}, "a \"tab\there\""},
        {"a", {"back\\\"quote"}, "a \"back\\\\\\\"quote\""},
    };
    for (const auto& c : cases) EXPECT_EQ(CommandLineText(c.program, c.args), c.line);
}

TEST(AdminCheckTest, EffectiveRootUnlessOverridden)
{
    EXPECT_EQ(IsAdministrator(), ::geteuid() == 0);
    SetAdministratorOverride(false);
    EXPECT_FALSE(IsAdministrator());
    SetAdministratorOverride(true);
    EXPECT_TRUE(IsAdministrator());
    SetAdministratorOverride(std::nullopt);
    EXPECT_EQ(IsAdministrator(), ::geteuid() == 0);
}

} // namespace
