#pragma once
// Whole-file writes that never leave a half-written file behind: the bytes go to a temporary
// file in the target's folder, are flushed and synced to the disk, and only then renamed over
// the target, and the folder is synced. On any failure before the rename the old file stays as it
// was; on any failure the reason is returned, so a caller never reports "saved" for what is not
// on disk (a folder whose sync failed after the rename included). Plain POSIX, no toolkit: the
// program, its rules, the register server and the installer all write their files through it.
// The file replaced keeps its owner, group and permissions where the process may give them.
// The temporary (".<name>.~calivo-XXXXXX", the name cut at a character's start where the whole
// would pass the folder's longest name) is held while it exists (platform/file/HeldFile.h): one
// that a killed writer left is removed by the next rewrite of the same file, never one that a
// running writer still holds, nor any other file (older versions' ".<name>.XXXXXX" neither: they
// cannot be told from a user's file). Folders are opened as platform/file/Beneath.h says, so a
// write beneath a confinement root never passes a link; elsewhere a path that is a symbolic link
// is written into the file it leads to (replaced whole in that file's folder), the link kept.
#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <functional>
#include <vector>
#include <string>
#include <string_view>

struct FileWriteResult {
    bool Written = false;
    std::string Error;   // the system's reason when Written is false ("No space left on device")
    // Written is false, yet the new file has taken the old one's name: its folder's sync failed,
    // so neither is known to be on the disk.
    bool Replaced = false;
    explicit operator bool() const { return Written; }
};

FileWriteResult WriteFileAtomically(const std::string& path, const void* data, std::size_t size);
inline FileWriteResult WriteFileAtomically(const std::string& path, std::string_view text)
{
    return WriteFileAtomically(path, text.data(), text.size());
}

// Removes the temporaries that killed rewrites of `path` left beside it (a running writer's
// stays), beside the file a link at `path` leads to as the write would; the next rewrite of the
// file does it too. How many went.
int RemoveAbandonedTemporaries(const std::string& path);
// A name of the shape a rewrite gives its temporary, of whatever file (".<name>.~calivo-" and six
// letters or digits): one that a later rewrite beside it would take for a killed writer's.
bool IsRewriteTemporaryName(const std::string& name);

// Tests make the next writes fail as a full disk would (after `bytesAccepted` bytes of a
// file); a negative value turns the injection off.
void SetFileWriteFailureForTests(long long bytesAccepted);

// The fault seam at every write that takes new space on a disk: the whole-file writes here, the
// installer's file copies and folder creations, space reserves. Tests make the nth such write
// from now on (1: the next) and every later one fail with ENOSPC, as a disk that fills up at
// that write would; 0 turns it off. Every call also restarts the count of writes that
// FileWritesForTests() gives. A write into space kept aside (SpaceReserve) takes none and so
// still succeeds.
void SetNthFileWriteFailureForTests(long long nth);
long long FileWritesForTests();
// Tests run `hook` at each of those writes, just before it takes its space (to change the disk
// under a write in progress, as another program might); an empty one turns it off.
void SetFileWriteHookForTests(std::function<void()> hook);
// Asked by each writer before it takes space: ENOSPC when this write is the one to fail, else 0.
int FileWriteFault();
// Tests make the nth sync of a folder after a whole-file write's rename (here, and the space
// reserve's) from now on fail with EIO (1: the next; only that one), as a disk that cannot write
// the folder's entry would; 0 turns it off. Every call also restarts the count that
// FolderSyncsForTests() gives.
void SetNthFolderSyncFailureForTests(long long nth);
long long FolderSyncsForTests();

// Creates one folder (its parent must exist); true when it is there afterwards. The system's
// reason otherwise ("No space left on device").
bool CreateFolderChecked(const std::string& path, std::string* error);

// Space kept aside in a folder for one later whole-file write there that must not fail for want
// of space (taking an entry out of a file again once a disk has filled up). While it is armed
// (ArmedSpaceReserve), a WriteFileAtomically in that folder that finds the disk full writes its
// bytes into the reserve instead and renames that over the target: still whole, still atomic.
// The reserve is used up by that write; unused, it goes with the object. Its file
// (".reserve.~calivo-" and six letters or digits) is held while the object has it
// (platform/file/HeldFile.h), so that one left by a process that was killed can be told from one
// that a running process keeps.
class SpaceReserve {
public:
    SpaceReserve() = default;
    ~SpaceReserve();
    SpaceReserve(const SpaceReserve&) = delete;
    SpaceReserve& operator=(const SpaceReserve&) = delete;
    // Allocates `bytes` in a hidden file of `folder`; false with the system's reason.
    bool Make(const std::string& folder, std::size_t bytes, std::string* error);
    // Removes from `folder` the reserves of processes that are gone; a running one's stays.
    static int RemoveAbandoned(const std::string& folder);
    // A name of a reserve's file.
    static bool IsReserveName(const std::string& name);
    bool Ready() const { return fd_ >= 0; }
    void Release();

private:
    friend FileWriteResult WriteFileAtomically(const std::string&, const void*, std::size_t);
    // Writes the bytes into the reserve and renames it to `target` in its folder; false when they
    // do not fit.
    bool WriteInto(const std::string& target, const void* data, std::size_t size, std::string& error);
    // The reserve was made in the folder `dir` (the same folder, however it was named).
    bool IsIn(int dir) const;
    int fd_ = -1;
    int dir_ = -1;   // the folder, held open: the rename lands where the reserve was made
    std::string file_;
    std::size_t bytes_ = 0;
};

// Arms a reserve for the writes made while it lives.
class ArmedSpaceReserve {
public:
    explicit ArmedSpaceReserve(SpaceReserve& reserve);
    ~ArmedSpaceReserve();
    ArmedSpaceReserve(const ArmedSpaceReserve&) = delete;
    ArmedSpaceReserve& operator=(const ArmedSpaceReserve&) = delete;

private:
    SpaceReserve* previous_;
};

// The process's file mode creation mask, read without changing it where the system allows, so
// that a thread asking for it never widens what another thread creates meanwhile.
mode_t CurrentUmask();

// A file's size and its first bytes (at most `maxBytes`), for readers that check a file's size
// and content before they take anything from it.
struct FileHead {
    bool Read = false;
    std::uintmax_t Size = 0;
    std::vector<unsigned char> Bytes;
    std::string Error;   // the system's reason when Read is false
};
FileHead ReadFileHead(const std::string& path, std::size_t maxBytes);
