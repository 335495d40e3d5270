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
// Creates a new file without a name in `folder` (O_TMPFILE), mode 0600: the file goes with the
// process however it ends, so nothing is ever left to remove. -1 with errno where the file
// system cannot make one (EOPNOTSUPP, EISDIR): use CreateHeldFile there.
int CreateUnnamedFile(const std::string& folder);
// Gives the file of `fd` (made by CreateUnnamedFile) the name `target`, in one step, once it
// is whole. Where something is there already (a file, a link), the file is first named from
// `pathTemplate` as CreateHeldFile names, and held, and then renamed over it: what was there
// stays whole until then, and a link is replaced, never followed. False with errno on failure;
// the file then has no name.
bool NameUnnamedFile(int fd, std::string pathTemplate, const std::string& target);
// The name ends in six letters or digits, as CreateHeldFile makes it.
bool EndsAsHeldFileName(const std::string& name);

// Removes from `folder` the regular files whose names `isOurs` accepts and that no process holds
// any longer (their lock can be taken); never a link, a folder or any other kind of file, and
// nothing outside the folder. Returns how many it removed.
int RemoveAbandonedFiles(const std::string& folder, const std::function<bool(const std::string&)>& isOurs);
