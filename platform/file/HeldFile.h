#pragma once
// Hidden files that a process keeps only while it runs (a copy under way, space kept aside): the
// process holds a lock on each for as long as it has the file open, and the lock dies with the
// process however it ends (a kill, a power cut). A later run removes the files left behind by
// processes that are gone, never one that a running process still holds.
#include <functional>
#include <string>

// Creates a new file from `pathTemplate`, whose name ends in "XXXXXX" (replaced by six letters or
// digits that make it new; `pathTemplate` then holds the name made), with mode 0600, and takes
// its lock. Never opens or follows what is already there. The descriptor, or -1 with errno.
int CreateHeldFile(std::string& pathTemplate);
// The name ends in six letters or digits, as CreateHeldFile makes it.
bool EndsAsHeldFileName(const std::string& name);

// Removes from `folder` the regular files whose names `isOurs` accepts and that no process holds
// any longer (their lock can be taken); never a link, a folder or any other kind of file, and
// nothing outside the folder. Returns how many it removed.
int RemoveAbandonedFiles(const std::string& folder, const std::function<bool(const std::string&)>& isOurs);
