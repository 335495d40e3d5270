#include "tests/support/ScreenReaderDesktop.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAccessible>
#include <QCoreApplication>

#include "harness/ChildProcess.h"
#include "platform/vcl/Forms.h"

namespace {

using namespace std::chrono_literals;

std::string g_focusLog;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int OpenOutput(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); }

// A D-Bus daemon of the test's own at `socket`: this user may do anything on it, and it starts no
// service by itself (the registry is the test's child, ended with it).
std::string WriteBusConfig(const std::string& folder, const std::string& type, const std::string& socket)
{
    const std::string config = folder + "/" + type + ".conf";
    std::ofstream out(config);
    out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>" << type << "</type>\n"
           "  <listen>unix:path=" << socket << "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
    return config;
}

} // namespace

void ScreenReaderDesktop::SetUp()
{
    folder_ = harness::MakeTempFolder("calivo-screenreader");
    const int errors = OpenOutput(folder_ + "/errors.log");
    auto start = [&](const std::vector<std::string>& argv, int out) { processes_.push_back(harness::Spawn(argv, out, errors)); };

    // The display: Xvfb takes the first free number and writes it once it listens.
    const std::string displayFile = folder_ + "/display";
    const int displayOut = OpenOutput(displayFile);
    start({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, displayOut);
    ::close(displayOut);
    std::string display;
    ASSERT_TRUE(harness::WaitUntil([&] { return (display = ReadText(displayFile)).find('\n') != std::string::npos; }, 15s))
        << "Xvfb did not start (Debian's xvfb package; scripts/test.sh installs it): " << ReadText(folder_ + "/errors.log");
    display.pop_back();
    setenv("DISPLAY", (":" + display).c_str(), 1);

    // The session bus, where programs look for the accessibility bus, and the accessibility bus.
    const std::string session = folder_ + "/session-bus", a11y = folder_ + "/a11y-bus";
    start({"dbus-daemon", "--nofork", "--config-file=" + WriteBusConfig(folder_, "session", session)}, -1);
    start({"dbus-daemon", "--nofork", "--config-file=" + WriteBusConfig(folder_, "accessibility", a11y)}, -1);
    ASSERT_TRUE(harness::WaitUntil([&] { return std::filesystem::exists(session) && std::filesystem::exists(a11y); }, 10s))
        << "the D-Bus daemons did not start: " << ReadText(folder_ + "/errors.log");
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + session).c_str(), 1);
    setenv("AT_SPI_BUS_ADDRESS", ("unix:path=" + a11y).c_str(), 1);

    // The registry, and the screen reader that registers with it and says where the bus is.
    ASSERT_TRUE(std::filesystem::exists("/usr/libexec/at-spi2-registryd"))
        << "no AT-SPI registry (Debian's at-spi2-core package; scripts/test.sh installs it)";
    start({"/usr/libexec/at-spi2-registryd"}, -1);
    g_focusLog = folder_ + "/focus.log";
    const int focusOut = OpenOutput(g_focusLog);
    start({std::string(CALIVO_BIN_DIR) + "/atspi-focus-listener", "--announce"}, focusOut);
    ::close(focusOut);
    ASSERT_TRUE(harness::WaitUntil([] { return ReadText(g_focusLog).starts_with("listening\n"); }, 15s))
        << "the focus listener did not register: " << ReadText(folder_ + "/errors.log");
    ::close(errors);

    // The application finds the accessibility bus as a desktop's programs do, through the session
    // bus (Qt's bridge does not take the variable's address up).
    unsetenv("AT_SPI_BUS_ADDRESS");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    InitWidgetToolkit(argc_, argv_);
    ASSERT_TRUE(harness::WaitUntil(
        [] {
            QCoreApplication::processEvents();
            return QAccessible::isActive();
        },
        10s))
        << "the accessibility bridge did not come up";
}

void ScreenReaderDesktop::TearDown()
{
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) harness::Terminate(*it);
    processes_.clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

namespace {
void RunXdotool(std::vector<std::string> argv)
{
    argv.insert(argv.begin(), "xdotool");
    int exitCode = -1;
    harness::RunAndCapture(argv, &exitCode);
    EXPECT_EQ(exitCode, 0) << "xdotool (Debian's xdotool package; scripts/test.sh installs it)";
}
} // namespace

void ScreenReaderDesktop::PressKeys(const std::vector<std::string>& keys, int delayMs)
{
    std::vector<std::string> argv = {"key", "--delay", std::to_string(delayMs)};
    argv.insert(argv.end(), keys.begin(), keys.end());
    RunXdotool(argv);
}

pid_t ScreenReaderDesktop::PressKeysLater(int afterMs, const std::vector<std::string>& keys)
{
    std::vector<std::string> argv = {"xdotool", "sleep", std::to_string(afterMs / 1000.0), "key", "--delay", "40"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    return harness::Spawn(argv, -1, -1);
}

void ScreenReaderDesktop::WaitFor(pid_t typing)
{
    // xdotool ends by itself once it has typed; one that has not after ten seconds is ended.
    int status = 0;
    const bool ended = harness::WaitUntil([&] { return ::waitpid(typing, &status, WNOHANG) == typing; }, 10s);
    if (!ended) harness::Terminate(typing);
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool did not type the keys";
}

void ScreenReaderDesktop::Click(int x, int y)
{
    RunXdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

std::vector<std::string> ScreenReaderDesktop::FocusMoves()
{
    std::vector<std::string> moves;
    std::istringstream lines(ReadText(g_focusLog));
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("focus ")) moves.push_back(line);
    return moves;
}
