#include "sim/LineLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

namespace {

// True when fd, open on path for appending, is a regular file whose last byte is no line end.
// The descriptor is write-only, so the byte is read through a second one on the same file; a file
// that cannot be read that way is taken to end its last line.
bool LastLineUnended(int fd, const std::string& path)
{
    struct stat written {};
    if (::fstat(fd, &written) == -1 || !S_ISREG(written.st_mode) || written.st_size == 0)
        return false;
    const int in = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (in == -1)
        return false;
    struct stat opened {};
    char last = '\n';
    const bool same = ::fstat(in, &opened) == 0 && opened.st_dev == written.st_dev && opened.st_ino == written.st_ino;
    if (!same || ::pread(in, &last, 1, written.st_size - 1) != 1)
        last = '\n';
    ::close(in);
    return last != '\n';
}

} // namespace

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
        // An empty path is shown as the shell writes it, so that the message still names it.
        *error = "cannot open the " + what_ + " " + (path.empty() ? "''" : path) + ": " + std::strerror(errno);
        return false;
    }
    fd_ = fd;
    path_ = path;
    unended_ = LastLineUnended(fd, path);
    return true;
}

bool LineLog::Append(const std::string& text)
{
    // A last line without its line end (the file's own, or a line of ours cut short that could not
    // be taken back) is ended first, so that the text does not run on from it.
    const std::string whole = unended_ ? "\n" + text : text;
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
        unended_ = false;
        return true;
    }
    // What went of it is taken back, so the file ends as it did before (after its last whole line,
    // or in its own unended one). Appended, it ends where the offset now is, whatever else has
    // changed the file's length meanwhile. What cannot be taken back stays, ended or not.
    const int why = errno;
    if (done > 0) {
        const off_t end = ::lseek(fd_, 0, SEEK_CUR);
        if (end < static_cast<off_t>(done) || ::ftruncate(fd_, end - static_cast<off_t>(done)) == -1)
            unended_ = whole[done - 1] != '\n';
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
