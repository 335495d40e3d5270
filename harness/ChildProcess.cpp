/*
 * Starts, stops and reaps helper processes through posix_spawnp, kill and waitpid. Spawn is the
 * common start: standard input always comes from /dev/null, and each output goes either to a given
 * descriptor or to /dev/null. RunAndCapture adds a pipe for the child's output and a deadline, and
 * Terminate moves from SIGTERM to SIGKILL using WaitUntil from the header. A pid returned by Spawn
 * is reaped only by Terminate, or inside RunAndCapture.
 */
#include "harness/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace harness {

pid_t Spawn(const std::vector<std::string>& argv, int stdoutFd, int stderrFd)
{
    // The strings of argv are borrowed, not copied, so they must live through the spawn call; the
    // trailing null ends the list as posix_spawnp requires.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A child that reads its input gets end of file at once.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (stderrFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    pid_t pid = -1;
    // posix_spawnp searches PATH for args[0], so a bare "socat" works, and it passes on the
    // caller's environment; it returns an error number instead of setting errno, hence
    // strerror(rc).
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    return pid;
}

int Terminate(pid_t pid, std::chrono::milliseconds grace)
{
    if (pid <= 0)
        return -1;
    ::kill(pid, SIGTERM);
    int status = 0;
    // waitpid with WNOHANG returns 0 while the child still runs, and its pid once it has ended and
    // been reaped.
    const bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) != 0; }, grace);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    // A child ended by SIGKILL, or by an unhandled SIGTERM, has WIFEXITED false and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string RunAndCapture(const std::vector<std::string>& argv, int* exitCode,
                          std::chrono::milliseconds limit)
{
    int fds[2];
    // With O_CLOEXEC the child holds the write end only as its dup2 copy on descriptor 1, so the
    // read end sees end of file once the child closes its output.
    if (::pipe2(fds, O_CLOEXEC) == -1)
        throw std::runtime_error("pipe failed");
    pid_t pid = -1;
    try {
        pid = Spawn(argv, fds[1], -1);
    } catch (...) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw;
    }
    ::close(fds[1]);

    std::string out;
    const auto end = std::chrono::steady_clock::now() + limit;
    // Set on the deadline path so that the result is -1 even if the child managed to exit normally
    // just before SIGKILL.
    bool killed = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        // A poll timeout loops back to the deadline check, which then kills the child.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0)
            out.append(buf, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    // This blocking waitpid reaps the child both after end of file and after SIGKILL.
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (exitCode)
        *exitCode = (!killed && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return out;
}

std::string MakeTempFolder(const std::string& prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; mkdtemp replaces the six X characters in place, so the
    // prefix "calivo-pty-" gives /tmp/calivo-pty- followed by six random characters.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder: " + std::string(std::strerror(errno)));
    return pattern;
}

} // namespace harness
