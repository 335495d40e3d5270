#include "platform/win/ProcessRunner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/file/Beneath.h"

extern char** environ;

namespace {

std::string QuoteArgument(const std::string& arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') out.append(backslashes * 2 + 1, '\\');
        else out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

// A process that has ended but not been reaped by its parent still answers kill(pid, 0).
bool IsZombieOrGone(int pid)
{
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content;
    std::getline(stat, content);
    size_t close = content.rfind(')');
    return close != std::string::npos && close + 2 < content.size() && content[close + 2] == 'Z';
}

} // namespace

std::string CommandLineText(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string out = QuoteArgument(program);
    for (const std::string& a : arguments) out += " " + QuoteArgument(a);
    return out;
}

void ProcessRunner::Record(const ProcessCommand& command)
{
    lines_.push_back(CommandLineText(command.Program, command.Arguments));
}

bool IsSafeToRun(const std::filesystem::path& program, std::string* error)
{
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0) {
        if (error) *error = program.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        if (error) *error = program.string() + " is not a file";
        return false;
    }
    if (st.st_mode & S_IWOTH) {
        if (error) *error = program.string() + " may be changed by every user; it is not run";
        return false;
    }
    struct stat dir {};
    std::filesystem::path folder = program.parent_path();
    if (folder.empty()) folder = ".";
    if (::stat(folder.c_str(), &dir) == 0 && (dir.st_mode & S_IWOTH) && !(dir.st_mode & S_ISVTX)) {
        if (error) *error = folder.string() + " may be changed by every user; " + program.string() + " is not run";
        return false;
    }
    return true;
}

void HostProcessRunner::Log(const std::string& line)
{
    if (log_.empty()) return;
    // Beneath the sandbox root, never through a link (platform/file/Beneath.h).
    const WritePlace place(log_.string());
    const int fd = place.Ok() ? ::openat(place.Dir(), place.Name().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644) : -1;
    if (fd < 0) return;
    std::string l = line + "\n";
    ssize_t n = ::write(fd, l.data(), l.size());
    (void)n;
    ::close(fd);
}

StartResult HostProcessRunner::Start(const ProcessCommand& command)
{
    Record(command);
    StartResult r;
    std::string cmdline = CommandLines().back();
    if (!IsSafeToRun(command.HostProgram, &r.Error)) {
        Log(cmdline + "\tnot started: " + r.Error);
        return r;
    }
    std::vector<std::string> args;
    args.push_back(command.HostProgram.string());
    for (const std::string& a : command.Arguments) args.push_back(a);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, command.HostProgram.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        r.Error = command.HostProgram.string() + ": " + std::strerror(rc);
        Log(cmdline + "\tnot started: " + r.Error);
        return r;
    }
    children_.push_back(pid);
    r.Started = true;
    r.Pid = pid;
    Log(cmdline + "\tstarted");
    return r;
}

bool HostProcessRunner::Wait(int pid, int timeoutMs, int* exitCode)
{
    if (pid <= 0) return true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    bool child = false;
    for (int c : children_) child = child || c == pid;
    for (;;) {
        if (child) {
            int status = 0;
            pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid || (done < 0 && errno == ECHILD)) {
                if (exitCode && done == pid) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return true;
            }
        } else if (IsZombieOrGone(pid)) {
            return true;
        }
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

StartResult RecordingProcessRunner::Start(const ProcessCommand& command)
{
    Record(command);
    Commands.push_back(command);
    if (OnStart) return OnStart(command);
    StartResult r;
    r.Started = true;
    r.Pid = next_++;
    return r;
}

bool RecordingProcessRunner::Wait(int pid, int timeoutMs, int* exitCode)
{
    if (OnWait) return OnWait(pid, timeoutMs, exitCode);
    if (exitCode) *exitCode = 0;
    return true;
}
