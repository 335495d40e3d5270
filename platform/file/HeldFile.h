#pragma once
// Hidden files that a process keeps only while it runs (a copy under way, a file being rewritten,
// space kept aside): the process holds a lock on each for as long as it has the file open, and the
// lock dies with the process however it ends (a kill, a power cut). A later run removes the files
// left behind by processes that are gone, never one that a running process still holds.
// Every name here is taken relative to a folder held open (platform/file/Beneath.h), so a folder
// swapped for a link meanwhile cannot lead a file elsewhere.
#include <cstddef>
#include <functional>
#include <sys/types.h>
#include <string>

// Creates a new file in the folder `dir` from `nameTemplate`, whose name ends in "XXXXXX"
// (replaced by six letters or digits that make it new; `nameTemplate` then holds the name made),
// with mode 0600, and takes its lock. Never opens or follows what is already there. The
// descriptor, or -1 with errno.
int CreateHeldFileAt(int dir, std::string& nameTemplate);
// The same for a whole path, its folder opened as Beneath.h opens folders for writing.
int CreateHeldFile(std::string& pathTemplate);
// Creates a new file without a name in the folder `dir` (O_TMPFILE), with `mode` less the umask:
// the file goes with the process however it ends, so nothing is ever left to remove. -1 with
// errno where the file system cannot make one (EOPNOTSUPP, EISDIR, EINVAL): use CreateHeldFileAt
// there.
int CreateUnnamedFileAt(int dir, mode_t mode = 0600);
// Gives the file of `fd` (made by CreateUnnamedFileAt) the name `target` in the folder `dir`, in
// one step, once it is whole. Where something is there already (a file, a link) and `replace`
// is false, nothing changes and errno is EEXIST. With `replace`, the file is first named from
// `nameTemplate` as CreateHeldFileAt names, and held, and then renamed over it: what was there
// stays whole until then, and a link is replaced, never followed. False with errno on failure;
// the file then has no name.
bool NameUnnamedFileAt(int fd, int dir, std::string nameTemplate, const std::string& target, bool replace);
// Gives the held file `name` of `dir` the name `target` there; without `replace`, only where
// nothing is at `target` (EEXIST otherwise, and `name` stays).
bool RenameHeldFileAt(int dir, const std::string& name, const std::string& target, bool replace);
// The name ends in six letters or digits, as CreateHeldFileAt makes it.
bool EndsAsHeldFileName(const std::string& name);

// The template of a held file that stands beside the file `name` for a while (a rewrite's
// temporary, a copy's): "." + name + `mark` + "XXXXXX". The mark is the program's own (".~calivo-",
// ".~setup-"), so that no user's file is ever taken for such a file. The part taken from `name` is
// cut, at a UTF-8 character's start, where the whole would not fit within `nameMax` bytes (the
// longest name of the folder, LongestNameAt): every name a folder takes can have its held file.
std::string HeldFileTemplate(const std::string& name, const std::string& mark, std::size_t nameMax);
// `candidate` is a name made from that template (the same cut), its X's six letters or digits.
bool IsHeldFileOf(const std::string& candidate, const std::string& name, const std::string& mark, std::size_t nameMax);
// `candidate` is a name made from such a template for whatever file: "." + any name + `mark` +
// six letters or digits.
bool IsHeldFileName(const std::string& candidate, const std::string& mark);
// The longest name the folder `dir` takes (fpathconf's _PC_NAME_MAX; 255 where it does not say).
std::size_t LongestNameAt(int dir);

// Removes from the folder `dir` the regular files whose names `isOurs` accepts and that no
// process holds any longer (their lock can be taken); never a link, a folder or any other kind of
// file, and nothing outside the folder. Returns how many it removed.
int RemoveAbandonedFilesAt(int dir, const std::function<bool(const std::string&)>& isOurs);
// The same for a folder by its path (opened as Beneath.h opens folders for writing).
int RemoveAbandonedFiles(const std::string& folder, const std::function<bool(const std::string&)>& isOurs);
