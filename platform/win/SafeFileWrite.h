#pragma once
// Replacing a file's contents so that a failure never leaves a truncated or half-written file:
// the new contents go to a temporary file in the same folder, which is flushed, synced to disk
// and then renamed over the old one. Every file the programs write goes through here.
#include <string>

struct FileWriteResult {
    bool Written = false;
    std::string Error;   // the system's reason when Written is false ("No space left on device")
    explicit operator bool() const { return Written; }
};

// Replaces the file at `path` with `contents`. On failure the old file (if any) is left exactly
// as it was and no temporary file remains. An existing file keeps its permissions; a new one
// gets the usual 0666 less the process's umask. A symbolic link is followed, so the file it
// points to is replaced and the link stays.
FileWriteResult ReplaceFileContents(const std::string& path, const std::string& contents);
