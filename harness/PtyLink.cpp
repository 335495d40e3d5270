/*
 * Runs socat to make a linked pair of pseudo-terminals, reached through symbolic links in a
 * private temporary folder. The constructor and Restart both use Start, which launches socat with
 * its diagnostics appended to socat.log and then waits until both links exist. Hangup ends socat
 * and removes the links, so that Restart can make a new pair at the same paths.
 */
#include "harness/PtyLink.h"

#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "harness/ChildProcess.h"

PtyLink::PtyLink()
{
    folder_ = harness::MakeTempFolder("calivo-pty-");
    endA_ = folder_ + "/A";
    endB_ = folder_ + "/B";

    Start();
}

void PtyLink::Start()
{
    const std::string logPath = folder_ + "/socat.log";
    // O_APPEND keeps the log of an earlier run when Restart starts socat again; if the open fails
    // (-1), socat's stderr goes to /dev/null.
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    try {
        pid_ = harness::Spawn({"socat", "-d", "-d", "pty,raw,echo=0,link=" + endA_,
                               "pty,raw,echo=0,link=" + endB_},
                              -1, log);
    } catch (...) {
        if (log >= 0)
            ::close(log);
        std::filesystem::remove_all(folder_);
        throw;
    }
    if (log >= 0)
        ::close(log);

    auto exists = [](const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0;
    };
    if (!harness::WaitUntil([&] { return exists(endA_) && exists(endB_); },
                            std::chrono::milliseconds(5000))) {
        harness::Terminate(pid_);
        pid_ = -1;
        std::filesystem::remove_all(folder_);
        throw std::runtime_error("socat did not make the pseudo-terminal pair");
    }
}

void PtyLink::Hangup()
{
    harness::Terminate(pid_);
    pid_ = -1;
    // socat removes its links when told to end; one killed outright leaves them behind.
    std::error_code ec;
    std::filesystem::remove(endA_, ec);
    std::filesystem::remove(endB_, ec);
}

void PtyLink::Restart()
{
    if (pid_ > 0)
        Hangup();
    Start();
}

PtyLink::~PtyLink()
{
    if (pid_ > 0)
        harness::Terminate(pid_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}
