#pragma once
// Folders that writes are confined beneath. The installer writes into a sandbox root that other
// users' programs may share: a folder of it swapped for a link while an install runs must not lead
// a write elsewhere. So the writers of this layer never resolve a folder beneath such a root by its
// full path: they open it from the root one part at a time, refusing a link in any part (openat2
// with RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS where the kernel has it, else openat with O_NOFOLLOW
// part by part), and then work relative to the folder they hold open, so that nothing renamed or
// swapped meanwhile changes where a name lands. Folders under no such root are opened as the
// system opens them (the program's own settings and parameter files).
#include <string>

// Makes `root` (an existing folder, by a path without links, as SandboxRoot keeps it) a root that
// writes are confined beneath, for as long as an object names it (a copy names it too). Roots may
// nest; the deepest one that holds a path confines it. The root's folder is held open meanwhile.
class WriteConfinement {
public:
    WriteConfinement() = default;
    explicit WriteConfinement(const std::string& root);
    ~WriteConfinement();
    WriteConfinement(const WriteConfinement& other);
    WriteConfinement& operator=(const WriteConfinement& other);

private:
    std::string root_;
};

// Opens `folder` for the *at calls: -1 with errno when it cannot. A part that is a link beneath
// a confinement root gives ELOOP, one that is a file ENOTDIR, ".." above
// the root EXDEV.
int OpenFolderForWrite(const std::string& folder);

// A path's folder, held open (OpenFolderForWrite), and its last name: where a write of that path
// creates, renames or removes. A link at the last name is that name's, replaced or removed as a
// file would be; with `followLink`, the place is rather that of the file the link leads to, where
// the path is under no confinement root: the link's text is read and taken from the link's
// folder (a relative one) or as it stands, along a chain of links (ELOOP past 40), to the first
// name that is no link; a name with nothing at it yet (a dangling link) is a place as well, when
// its folder is there. Beneath a root a link is never followed, at the last name neither.
class WritePlace {
public:
    explicit WritePlace(const std::string& path, bool followLink = false);
    ~WritePlace();
    WritePlace(const WritePlace&) = delete;
    WritePlace& operator=(const WritePlace&) = delete;
    WritePlace(WritePlace&& other) noexcept;
    WritePlace& operator=(WritePlace&& other) noexcept;

    bool Ok() const { return dir_ >= 0; }
    int Error() const { return error_; }   // errno when !Ok()
    int Dir() const { return dir_; }
    const std::string& Name() const { return name_; }
    const std::string& Folder() const { return folder_; }
    // Why the place could not be found, in words: FileErrorText's, or where a link led when that
    // was what could not be followed.
    std::string ErrorText() const;

private:
    void FollowLinks();
    int dir_ = -1;
    int error_ = 0;
    std::string name_;
    std::string folder_;
    std::string link_;   // the text of the last link followed
};

// The system's reason for `error`, with a link on a path said as such (ELOOP otherwise reads
// "Too many levels of symbolic links", which no user takes for "a link was in the way").
std::string FileErrorText(int error);

// Removes the file (or link, never what it leads to) at `path`, confined as above; true when it
// is gone. A folder is not removed.
bool RemoveFileAt(const std::string& path, int* error = nullptr);
// Removes the folder at `path` and everything in it, confined as above, never following a link
// (a link inside goes as a link). What cannot be removed stays; true when the folder is gone.
bool RemoveFolderTree(const std::string& path);
