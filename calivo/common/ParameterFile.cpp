/*
 * Reads and writes a parameter file as one fixed-size image and turns a read result into a
 * message. ReadParameterFile checks the path's status, opens the file and reads ParameterFileSize
 * bytes into a scratch image. It copies that image to the caller's only when all of those bytes
 * arrived. It reports Missing, Unreadable, TooShort or Loaded, with any bytes beyond the image
 * counted from the file size. WriteParameterFile hands the image to WriteFileAtomically and copies
 * its outcome across, and DescribeParameterFileResult words each status for the user.
 */
#include "calivo/common/ParameterFile.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include <sys/stat.h>

#include "platform/file/AtomicFile.h"

namespace {

// Lets FilePtr close the stream on every return path of ReadParameterFile.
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
    // A missing path reports no_such_file_or_directory; that case falls through so that exists()
    // classes it as Missing rather than Unreadable.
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

    // Cleared so that a failed fopen reports its own error, not one left by an earlier call.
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
    // A short count without a stream error means the file ended early. It is classed TooShort
    // below, after FileSize has recorded the bytes that were there.
    if (got < ParameterFileSize && std::ferror(file.get())) {
        result.Status = ParameterFileStatus::Unreadable;
        result.Detail = ErrnoText(errno);
        return result;
    }

    // What lies behind the last record is counted from the file's size, never read: a default
    // file of gigabytes must not stall the set-up.
    std::uintmax_t extra = 0;
    struct stat info {};
    // fstat is consulted only after a full read. If it fails, extra stays 0 and the file counts as
    // exactly the image's size.
    if (got == ParameterFileSize && ::fstat(::fileno(file.get()), &info) == 0 &&
        static_cast<std::uintmax_t>(info.st_size) > ParameterFileSize)
        extra = static_cast<std::uintmax_t>(info.st_size) - ParameterFileSize;
    result.FileSize = got + extra;
    result.ExtraBytes = extra;

    // Example: a 100-byte file gives got 100, extra 0 and FileSize 100, so the message says only
    // 100 bytes were found.
    if (got < ParameterFileSize) {
        result.Status = ParameterFileStatus::TooShort;
        return result;
    }
    // The only place the caller's image changes.
    target = scratch;
    result.Status = ParameterFileStatus::Loaded;
    return result;
}

ParameterFileWriteResult WriteParameterFile(const std::filesystem::path& path, const ParameterImage& image)
{
    const FileWriteResult written = WriteFileAtomically(path.string(), image.data(), ParameterFileSize);
    ParameterFileWriteResult result;
    result.Written = written.Written;
    result.Detail = written.Error;
    result.Replaced = written.Replaced;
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
    // Reached only for a Status value outside the enumerators.
    return name;
}
