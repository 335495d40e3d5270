#include "platform/win/ProcessRunner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

std::function<void(const ProcessCommand&)>& ProgramStartHook()
{
    static std::function<void(const ProcessCommand&)> hook;
    return hook;
}

// In the child between fork and exec: every descriptor above the standard three closes at the
// exec, whatever another thread opened without O_CLOEXEC meanwhile.
void CloseOthersAtExec()
{
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    rlimit limit {};
    const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur : 65536;
    for (rlim_t fd = 3; fd < last; ++fd) ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
}

// Starts the program that `program` holds with the command's arguments: its process id, or
// -errno when it could not be started (reported by the child through a pipe that closes at a
// successful exec, as posix_spawn reports it).
int StartFrom(int program, const ProcessCommand& command)
{
    std::vector<std::string> args;
    args.push_back(command.HostProgram.string());
    for (const std::string& a : command.Arguments) args.push_back(a);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return -errno;
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return -error;
    }
    if (pid == 0) {
        // Only calls that are safe between fork and exec from here on.
        CloseOthersAtExec();
        ::syscall(SYS_execveat, program, "", argv.data(), environ, AT_EMPTY_PATH);
        // A script's interpreter is handed the script as /dev/fd/<program>, which fails when
        // that descriptor closes at the exec: it stays open for a script, and only for it.
        if (errno == ENOENT && ::fcntl(program, F_SETFD, 0) == 0)
            ::syscall(SYS_execveat, program, "", argv.data(), environ, AT_EMPTY_PATH);
        const int error = errno;
        ssize_t n = ::write(report[1], &error, sizeof error);
        (void)n;
        ::_exit(127);
    }
    ::close(report[1]);
    int error = 0;
    ssize_t n = 0;
    do n = ::read(report[0], &error, sizeof error);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof error)) {
        ::waitpid(pid, nullptr, 0);
        return -error;
    }
    return pid;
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

namespace {

// The rule of IsSafeToRun on the status of the program and of its folder (none when unknown).
bool SafeToRun(const struct stat& st, const struct stat* dir, const std::filesystem::path& program, std::string* error)
{
    if (S_ISLNK(st.st_mode)) {
        if (error) *error = program.string() + ": " + FileErrorText(ELOOP);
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
    if (dir && (dir->st_mode & S_IWOTH) && !(dir->st_mode & S_ISVTX)) {
        std::filesystem::path folder = program.parent_path();
        if (folder.empty()) folder = ".";
        if (error) *error = folder.string() + " may be changed by every user; " + program.string() + " is not run";
        return false;
    }
    return true;
}

} // namespace

bool IsSafeToRun(const std::filesystem::path& program, std::string* error)
{
    struct stat st {}, dir {};
    if (::stat(program.c_str(), &st) != 0) {
        if (error) *error = program.string() + ": " + std::strerror(errno);
        return false;
    }
    std::filesystem::path folder = program.parent_path();
    if (folder.empty()) folder = ".";
    return SafeToRun(st, ::stat(folder.c_str(), &dir) == 0 ? &dir : nullptr, program, error);
}

bool IsSafeToRun(int folder, int file, const std::filesystem::path& program, std::string* error)
{
    struct stat st {}, dir {};
    if (::fstat(file, &st) != 0) {
        if (error) *error = program.string() + ": " + std::strerror(errno);
        return false;
    }
    return SafeToRun(st, ::fstat(folder, &dir) == 0 ? &dir : nullptr, program, error);
}

std::string UnusableLogText(mode_t mode, nlink_t links)
{
    if (S_ISLNK(mode)) return "it is a link";
    if (S_ISDIR(mode)) return "it is a folder";
    if (!S_ISREG(mode)) return "it is not a regular file";
    // Appended to in place, a second name would carry the lines to wherever that name lies.
    if (links != 1) return "it has another name (a hard link)";
    return std::string();
}

void SetProgramStartHookForTests(std::function<void(const ProcessCommand&)> hook) { ProgramStartHook() = std::move(hook); }

void HostProcessRunner::Log(const std::string& line)
{
    if (log_.empty() || logRefused_) return;
    // Beneath the sandbox root, never through a link (platform/file/Beneath.h), and without
    // waiting: a FIFO in the log's place opens at once or not at all, and is then refused.
    const WritePlace place(log_.string());
    const int fd = place.Ok() ? ::openat(place.Dir(), place.Name().c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644)
                              : -1;
    std::string why;
    struct stat st {};
    if (fd < 0) {
        why = FileErrorText(place.Ok() ? errno : place.Error());
        // Said as what stands there (a FIFO nobody reads gives ENXIO, a folder EISDIR).
        if (place.Ok() && ::fstatat(place.Dir(), place.Name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            !UnusableLogText(st.st_mode, st.st_nlink).empty())
            why = UnusableLogText(st.st_mode, st.st_nlink);
    } else if (::fstat(fd, &st) != 0) why = std::strerror(errno);
    else why = UnusableLogText(st.st_mode, st.st_nlink);
    if (!why.empty()) {
        if (fd >= 0) ::close(fd);
        logRefused_ = true;
        std::fprintf(stderr, "%s cannot be used: %s; the programs started from now on are not logged.\n", log_.c_str(),
                     why.c_str());
        return;
    }
    std::string l = line + "\n";
    ssize_t n = ::write(fd, l.data(), l.size());
    (void)n;
    ::close(fd);
}

StartResult HostProcessRunner::Start(const ProcessCommand& command)
{
    Record(command);
    StartResult r;
    const std::string cmdline = CommandLines().back();
    auto notStarted = [&](const std::string& why) {
        r.Error = why;
        Log(cmdline + "\tnot started: " + r.Error);
        return r;
    };
    // The program is held from its check to its start: opened in its folder (beneath the root
    // one part at a time, no link followed), checked on the descriptor, and run from it.
    const WritePlace place(command.HostProgram.string());
    if (!place.Ok()) return notStarted(command.HostProgram.string() + ": " + FileErrorText(place.Error()));
    const int program = ::openat(place.Dir(), place.Name().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (program < 0) return notStarted(command.HostProgram.string() + ": " + FileErrorText(errno));
    std::string why;
    if (!IsSafeToRun(place.Dir(), program, command.HostProgram, &why)) {
        ::close(program);
        return notStarted(why);
    }
    if (ProgramStartHook()) ProgramStartHook()(command);
    const int pid = StartFrom(program, command);
    ::close(program);
    if (pid < 0) return notStarted(command.HostProgram.string() + ": " + std::strerror(-pid));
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
