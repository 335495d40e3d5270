// Real processes started with argument lists, never through a shell.
#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "CoreTemp.h"
#include "platform/win/AdminCheck.h"
#include "platform/win/ProcessRunner.h"

namespace fs = std::filesystem;

namespace {

// A program that writes each argument on a line of its own into args.txt beside it.
fs::path ArgumentEcho(const CoreTemp& tmp)
{
    fs::path p = tmp.Write("bin/echo-args", "#!/bin/sh\n"
                                           "out=\"$(dirname \"$0\")/args.txt\"\n"
                                           ": > \"$out\"\n"
                                           "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n"
                                           "exit 3\n");
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    return p;
}

TEST(ProcessRunnerTest, ArgumentsArriveAsGivenAndTheCommandLineIsRecorded)
{
    CoreTemp tmp;
    fs::path program = ArgumentEcho(tmp);
    HostProcessRunner runner(tmp / "process.log");
    ProcessCommand cmd{"C:\\Program Files\\Tool\\UnInstall.exe", program,
                       {"Install", "D:\\My Apps\\Tool", "x; rm -rf /", "$(id)", "say \"hi\"", ""}};
    StartResult started = runner.Start(cmd);
    ASSERT_TRUE(started.Started) << started.Error;
    int code = -1;
    ASSERT_TRUE(runner.Wait(started.Pid, 10000, &code));
    EXPECT_EQ(code, 3);
    EXPECT_EQ(CoreTemp::Read(tmp / "bin/args.txt"), "Install\nD:\\My Apps\\Tool\nx; rm -rf /\n$(id)\nsay \"hi\"\n\n");
    const std::string line =
        "\"C:\\Program Files\\Tool\\UnInstall.exe\" Install \"D:\\My Apps\\Tool\" \"x; rm -rf /\" $(id) "
        "\"say \\\"hi\\\"\" \"\"";
    ASSERT_EQ(runner.CommandLines().size(), 1u);
    EXPECT_EQ(runner.CommandLines()[0], line);
    EXPECT_EQ(CoreTemp::Read(tmp / "process.log"), line + "\tstarted\n");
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
