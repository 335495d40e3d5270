#pragma once
// Whole-file writes that never leave a half-written file behind: the bytes go to a temporary
// file in the target's folder, are flushed and synced to the disk, and only then renamed over
// the target. On any failure the old file stays as it was and the reason is returned, so a
// caller never reports "saved" for what is not on disk. Plain POSIX, no toolkit: the program,
// its rules, the register server and the installer all write their files through it.
#include <cstddef>
#include <cstdint>
#include <vector>
#include <string>
#include <string_view>

struct FileWriteResult {
    bool Written = false;
    std::string Error;   // the system's reason when Written is false ("No space left on device")
    explicit operator bool() const { return Written; }
};

FileWriteResult WriteFileAtomically(const std::string& path, const void* data, std::size_t size);
inline FileWriteResult WriteFileAtomically(const std::string& path, std::string_view text)
{
    return WriteFileAtomically(path, text.data(), text.size());
}

// Tests make the next writes fail as a full disk would (after `bytesAccepted` bytes of a
// file); a negative value turns the injection off.
void SetFileWriteFailureForTests(long long bytesAccepted);

// A file's size and its first bytes (at most `maxBytes`), for readers that check a file's size
// and content before they take anything from it.
struct FileHead {
    bool Read = false;
    std::uintmax_t Size = 0;
    std::vector<unsigned char> Bytes;
    std::string Error;   // the system's reason when Read is false
};
FileHead ReadFileHead(const std::string& path, std::size_t maxBytes);
