#pragma once
// A log of whole lines that a full disk cannot corrupt: a line is in the file whole or not at all,
// and the entries that could not be written are counted and named by the next line that can be.
#include <cstddef>
#include <mutex>
#include <string>

namespace sim {

class LineLog {
public:
    // `what` names the log in messages on standard error, e.g. "write log".
    explicit LineLog(std::string what);
    ~LineLog();
    LineLog(const LineLog&) = delete;
    LineLog& operator=(const LineLog&) = delete;

    // Opens (creating, or appending to) the file. On failure returns false and says why; an empty
    // path is a file that cannot be opened. A file whose last line has no line end gets one before
    // the first new line, so that its lines never run on into ours.
    bool Open(const std::string& path, std::string* error);
    // Appends one line (given without its newline). When it cannot be written, the first failure
    // of an outage says so on standard error and the entry is counted as lost; the next line that
    // can be written is preceded by LostLine(count).
    void Write(const std::string& line);

    // The line that stands for entries which could not be written.
    static std::string LostLine(size_t count);

private:
    // Appends text whole or leaves the file as it was; errno tells why it failed.
    bool Append(const std::string& text);

    std::mutex mutex_;
    std::string what_;
    std::string path_;
    int fd_ = -1;
    // The file ends in a line without its line end: the file's own last line, or a piece of one of
    // ours that could not be cut off (a pipe cannot be truncated). The next append ends it first.
    bool unended_ = false;
    size_t lost_ = 0;
};

} // namespace sim
