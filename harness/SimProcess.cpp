/*
 * Runs the calivo-sim executable as a child on a serial device or a TCP port and reads back what
 * it logged. Start makes a temporary folder for the request log, the write log and the child's
 * stderr, puts the launcher's words first in argv, and blocks until the simulator prints "ready".
 * Stop ends and reaps the child, and the destructor also deletes the folder, so the logs can be
 * read only while the object lives.
 */
#include "harness/SimProcess.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness/ChildProcess.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

std::string SimProcess::Executable() { return std::string(CALIVO_BIN_DIR) + "/calivo-sim"; }

SimProcess::SimProcess(const std::string& device, const std::vector<std::string>& options)
{
    Start({"--device", device}, options);
}

SimProcess::SimProcess(TcpPort tcp, const std::vector<std::string>& options)
{
    Start({"--tcp", std::to_string(tcp.port)}, options);
}

SimProcess::SimProcess(TcpPort tcp, const std::vector<std::string>& options, const std::vector<std::string>& launcher)
{
    Start({"--tcp", std::to_string(tcp.port)}, options, launcher);
}

// Binding port 0 on loopback lets the kernel pick an unused port, read back with getsockname; the
// socket is closed again, so the number is free at that moment but not reserved.
int SimProcess::FreeTcpPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (s != -1 && ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (s != -1)
        ::close(s);
    if (port == 0)
        throw std::runtime_error("no free TCP port");
    return port;
}

void SimProcess::Start(const std::vector<std::string>& link, const std::vector<std::string>& options,
                       const std::vector<std::string>& launcher)
{
    folder_ = harness::MakeTempFolder("calivo-sim-");
    logPath_ = folder_ + "/requests.log";
    writeLogPath_ = folder_ + "/writes.log";
    errPath_ = folder_ + "/stderr.txt";

    // With TCP port 1502 and no launcher this gives: calivo-sim --tcp 1502 --log
    // <folder>/requests.log --write-log <folder>/writes.log, followed by the caller's options.
    std::vector<std::string> argv = launcher;
    argv.push_back(Executable());
    argv.insert(argv.end(), link.begin(), link.end());
    argv.insert(argv.end(), {"--log", logPath_, "--write-log", writeLogPath_});
    argv.insert(argv.end(), options.begin(), options.end());

    // The write end becomes the child's stdout; the parent closes its own copy after the spawn, so
    // that a read reports end of file if the child exits before printing ready.
    int out[2];
    if (::pipe2(out, O_CLOEXEC) == -1)
        throw std::runtime_error("pipe failed");
    const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    try {
        pid_ = harness::Spawn(argv, out[1], err);
    } catch (...) {
        ::close(out[0]);
        ::close(out[1]);
        if (err >= 0)
            ::close(err);
        throw;
    }
    ::close(out[1]);
    if (err >= 0)
        ::close(err);

    // The simulator prints "ready" once the line is open; a sanitizer build takes a moment.
    std::string said;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Output can arrive in pieces, so it is collected and searched as a whole; the loop stops at
    // the 10 s deadline, at end of file or on a read error.
    while (said.find("ready\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buf[256];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0 && errno != EINTR)
            break;
        if (n > 0)
            said.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    // Stderr is read before the folder is removed, so that the exception carries the simulator's
    // own text.
    if (said.find("ready\n") == std::string::npos) {
        harness::Terminate(pid_);
        pid_ = -1;
        const std::string why = ReadFile(errPath_);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        throw std::runtime_error("calivo-sim did not start: " + why);
    }
}

// Terminate returns -1 at once for pid -1, so calling Stop again, as the destructor does after an
// explicit Stop, sends no signal.
int SimProcess::Stop(std::chrono::milliseconds grace)
{
    const int code = harness::Terminate(pid_, grace);
    pid_ = -1;
    return code;
}

SimProcess::~SimProcess()
{
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

std::vector<std::string> SimProcess::LogLines() const { return Lines(logPath_); }

std::vector<std::string> SimProcess::WriteLogLines() const { return Lines(writeLogPath_); }

std::string SimProcess::ErrorText() const { return ReadFile(errPath_); }

// Blank lines are dropped, and a missing file reads as empty and gives no lines.
std::vector<std::string> SimProcess::Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(path));
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}
