// Opening a document with the desktop's handler, as the shell's "open" verb does on Windows.
#include "platform/win/WinApi.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include <QCoreApplication>

extern char** environ;

namespace {

ShellOpener& Opener()
{
    static ShellOpener opener;
    return opener;
}

// Long enough for xdg-open to look for a handler and report that it found none, short enough
// not to keep F10 waiting when it found one.
constexpr std::chrono::milliseconds kSettle{5000};

std::string StatusReason(int status)
{
    if (WIFSIGNALED(status)) return "xdg-open was ended by signal " + std::to_string(WTERMSIG(status));
    const int code = WEXITSTATUS(status);
    std::string reason = "xdg-open ended with status " + std::to_string(code);
    switch (code) {
    case 2: reason += " (the file was not found)"; break;
    case 3: reason += " (no application to open it was found)"; break;
    case 4: reason += " (the application failed to open it)"; break;
    default: break;
    }
    return reason;
}

} // namespace

bool OpenWithDesktop(const std::string& target, std::chrono::milliseconds settle, std::string* why)
{
    std::string program = "xdg-open";
    std::string argument = target;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // The viewer outlives this program, so it gets nothing of it beyond the standard three: a
    // descriptor the program was given (the lock of the run.sh that started it, say) would keep
    // that lock held after the program ended.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // glibc's posix_spawnp reports a program that cannot be started as its result.
    const int rc = ::posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (why)
            *why = rc == ENOENT ? "xdg-open was not found" : "xdg-open could not be started: " + std::string(std::strerror(rc));
        return false;
    }
    const auto end = std::chrono::steady_clock::now() + settle;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
            if (why) *why = StatusReason(status);
            return false;
        }
        if (done == -1 && errno != EINTR) return true;   // someone else reaped it: nothing known against it
        if (std::chrono::steady_clock::now() >= end) break;
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Still running: the viewer it started runs in its place. Reap it when it ends, so no zombie
    // stays behind for the rest of the program's run.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool ShellOpen(const std::string& target, std::string* why)
{
    if (Opener()) {
        if (Opener()(target)) return true;
        if (why) *why = "no application took it";
        return false;
    }
    return OpenWithDesktop(target, kSettle, why);
}

void SetShellOpener(ShellOpener opener) { Opener() = std::move(opener); }
