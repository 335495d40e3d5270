#include "calivo/common/ParameterFile.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string ErrnoText(int error) { return std::generic_category().message(error); }

}  // namespace

ParameterFileReadResult ReadParameterFile(const std::filesystem::path& path, ParameterImage& target)
{
    ParameterFileReadResult result;
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        result.Status = ParameterFileStatus::Unreadable;  // e.g. a folder on the way may not be searched
        result.Detail = ec.message();
        return result;
    }
    if (!std::filesystem::exists(status)) {
        result.Status = ParameterFileStatus::Missing;
        return result;
    }
    if (!std::filesystem::is_regular_file(status)) {
        result.Status = ParameterFileStatus::Unreadable;
        result.Detail = "not a regular file";
        return result;
    }

    errno = 0;
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        result.Status = ParameterFileStatus::Unreadable;
        result.Detail = ErrnoText(errno);
        return result;
    }

    // Read into a scratch image first, so that a failure leaves the target untouched.
    ParameterImage scratch{};
    auto* bytes = reinterpret_cast<unsigned char*>(scratch.data());
    const std::size_t got = std::fread(bytes, 1, ParameterFileSize, file.get());
    if (got < ParameterFileSize && std::ferror(file.get())) {
        result.Status = ParameterFileStatus::Unreadable;
        result.Detail = ErrnoText(errno);
        return result;
    }

    // Count what lies behind the last record without reading it into memory.
    std::uintmax_t extra = 0;
    if (got == ParameterFileSize) {
        std::array<unsigned char, 4096> sink{};
        std::size_t n = 0;
        while ((n = std::fread(sink.data(), 1, sink.size(), file.get())) > 0)
            extra += n;
    }
    result.FileSize = got + extra;
    result.ExtraBytes = extra;

    if (got < ParameterFileSize) {
        result.Status = ParameterFileStatus::TooShort;
        return result;
    }
    target = scratch;
    result.Status = ParameterFileStatus::Loaded;
    return result;
}

namespace {

// Writes all of `bytes` to `fd`, resuming after interruptions and partial writes.
bool WriteAll(int fd, const unsigned char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t put = ::write(fd, bytes, count);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

// A temporary file of its own beside `path` (never one another writer is using), opened for
// writing; -1 with errno set when none can be made.
int CreateTemporaryBeside(const std::filesystem::path& path, std::filesystem::path& temporary)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path;
        temporary += ".writing-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

ParameterFileWriteResult WriteParameterFile(const std::filesystem::path& path, const ParameterImage& image)
{
    ParameterFileWriteResult result;
    std::filesystem::path temporary;
    const int fd = CreateTemporaryBeside(path, temporary);
    if (fd < 0) {
        result.Detail = ErrnoText(errno);
        return result;
    }
    // A file that is replaced keeps its permissions.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777);

    const auto* bytes = reinterpret_cast<const unsigned char*>(image.data());
    int error = 0;
    if (!WriteAll(fd, bytes, ParameterFileSize) || ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    std::error_code ec;
    if (error != 0) {
        result.Detail = ErrnoText(error);
        std::filesystem::remove(temporary, ec);
        return result;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        result.Detail = ErrnoText(errno);
        std::filesystem::remove(temporary, ec);
        return result;
    }
    // The new name itself must survive a power cut too.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    result.Written = true;
    return result;
}

std::string DescribeParameterFileResult(const std::filesystem::path& path, const ParameterFileReadResult& result)
{
    const std::string name = path.string();
    switch (result.Status) {
    case ParameterFileStatus::Loaded:
        if (result.ExtraBytes > 0)
            return name + ": read its first 160 records; " + std::to_string(result.ExtraBytes) +
                   " further bytes were ignored";
        return name + ": read";
    case ParameterFileStatus::Missing:
        return name + ": file not found";
    case ParameterFileStatus::Unreadable:
        return name + ": cannot be read" + (result.Detail.empty() ? "" : " (" + result.Detail + ")");
    case ParameterFileStatus::TooShort:
        return name + ": only " + std::to_string(result.FileSize) + " of " +
               std::to_string(ParameterFileSize) + " bytes; not a complete parameter file";
    }
    return name;
}
