#include "sim/LineLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sim {

LineLog::LineLog(std::string what) : what_(std::move(what)) {}

LineLog::~LineLog()
{
    if (fd_ == -1)
        return;
    // Entries lost at the end would otherwise leave no trace in the log.
    if (lost_ > 0 && !Append(LostLine(lost_) + "\n"))
        std::fprintf(stderr, "calivo-sim: the %s %s lost its last %zu entries: %s\n", what_.c_str(), path_.c_str(),
                     lost_, std::strerror(errno));
    ::close(fd_);
}

std::string LineLog::LostLine(size_t count) { return "lost " + std::to_string(count) + " entry(s)"; }

bool LineLog::Open(const std::string& path, std::string* error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd == -1) {
        *error = "cannot open the " + what_ + " " + path + ": " + std::strerror(errno);
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

bool LineLog::Append(const std::string& text)
{
    // A line cut short that could not be taken back is at least ended, so that the next one
    // does not run on from it.
    const std::string whole = cut_ ? "\n" + text : text;
    size_t done = 0;
    while (done < whole.size()) {
        const ssize_t n = ::write(fd_, whole.data() + done, whole.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n == 0) {
            errno = ENOSPC;
            break;
        } else if (errno != EINTR) {
            break;
        }
    }
    if (done == whole.size()) {
        cut_ = false;
        return true;
    }
    // What went of it is taken back, so the file ends after its last whole line again. Appended,
    // it ends where the offset now is, whatever else has changed the file's length meanwhile.
    const int why = errno;
    if (done > 0) {
        const off_t end = ::lseek(fd_, 0, SEEK_CUR);
        cut_ = end < static_cast<off_t>(done) || ::ftruncate(fd_, end - static_cast<off_t>(done)) == -1;
    }
    errno = why;
    return false;
}

void LineLog::Write(const std::string& line)
{
    std::lock_guard lock(mutex_);
    if (fd_ == -1)
        return;
    const std::string text = (lost_ > 0 ? LostLine(lost_) + "\n" : std::string()) + line + "\n";
    if (Append(text)) {
        lost_ = 0;
        return;
    }
    if (lost_ == 0)
        std::fprintf(stderr, "calivo-sim: cannot write the %s %s: %s; its entries are counted as lost until it can\n",
                     what_.c_str(), path_.c_str(), std::strerror(errno));
    ++lost_;
}

} // namespace sim
