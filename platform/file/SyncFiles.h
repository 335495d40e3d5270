#pragma once
// Making a batch of written files durable while the caller's window stays live. A sync of the whole
// file system (syncfs) also waits for every other program's dirty data, seconds beside a large
// writer; these wait only for the descriptors given, and let the caller pump its window meanwhile.
#include <cstddef>
#include <functional>
#include <map>
#include <sys/types.h>
#include <vector>

// How many syncs run at once by default. A journaling file system folds the syncs that arrive
// together into few commits, so a handful in flight is much faster than one after another; on
// ext4, 1000 small files took about 0.1 s on 8 threads against 0.13-0.34 s on one, 16 or 32
// gained little more and pumped less evenly (bench/setup/CopyBench.cpp measures it).
inline constexpr unsigned DefaultSyncWorkers = 8;

// Makes the data of every descriptor in `fds` durable: first starts the write-back of all of them,
// then syncs each (fdatasync, or fsync when !dataOnly, as a folder's entries need), several at once
// on up to `workers` threads. Meanwhile the calling thread calls `whileWaiting` about every 20 ms
// until all are done (never from another thread; not at all when they are done sooner). Returns
// each descriptor's errno in the order given, 0 where its sync succeeded; one descriptor failing
// (EBADF, EINVAL for a pipe, EIO) leaves the others' syncs and results as they are. An exception
// from `whileWaiting` propagates once the syncs under way have ended; no new one is started then.
std::vector<int> SyncFiles(const std::vector<int>& fds, const std::function<void()>& whileWaiting, bool dataOnly = true,
                           unsigned workers = DefaultSyncWorkers);

// Whether the file system of `fd` keeps one journal whose commits go in order (ext4 with its
// journal, XFS; not ext2, nor ext4 made or mounted without a journal). There a
// sync of a folder commits, with the names made in it, every change made before them to the files
// named, so a file whose data was written and waited for (WriteBackFiles) before it was named is
// whole under its name once its folder is synced, without a commit of its own. Asked of the
// system at each call: a device mounted again meanwhile without its journal answers anew.
bool CommitsInOrder(int fd);

// CommitsInOrder for the files of one copy, which asks it of every file and folder: the journal
// of each device is looked up once. Keep one only as long as that copy runs (its files keep the
// file systems mounted); the answer may change once a device is unmounted.
class CommitOrderCache {
public:
    bool CommitsInOrder(int fd);

private:
    std::map<dev_t, bool> journaled_;   // ext4 devices looked up so far
};

// Writes out the data of every descriptor and waits for it (sync_file_range), on the workers while
// the caller pumps as SyncFiles does; no commit of the file system's journal, so nothing else's
// data is waited for either. The files' own metadata reaches the disk only with a later sync (on a
// file system that CommitsInOrder, that of the folder they are named in). Each descriptor's errno,
// in the order given.
std::vector<int> WriteBackFiles(const std::vector<int>& fds, const std::function<void()>& whileWaiting,
                                unsigned workers = DefaultSyncWorkers);

// The pool under SyncFiles: runs prepare(0) ... prepare(count - 1) (when given), then
// task(0) ... task(count - 1), each once, on up to `workers` threads (at least one, never more
// than `count`); a thread takes up tasks once every preparation has been taken up. Meanwhile the
// calling thread calls `whileWaiting` as above. Returns the tasks' results in index order.
// Neither function may throw. Once `whileWaiting` has thrown, no preparation or task starts any
// more: those under way end, and then the exception propagates (the results are lost).
std::vector<int> RunOnWorkers(std::size_t count, const std::function<void(std::size_t)>& prepare,
                              const std::function<int(std::size_t)>& task, const std::function<void()>& whileWaiting,
                              unsigned workers);

// One long piece of work that the calling thread (a window's) must not do itself: runs `work` on
// a thread of its own while the caller calls `whileWaiting` as above. An exception from `work`
// reaches the caller; one from `whileWaiting` propagates once `work` has ended.
void RunWhileWaiting(const std::function<void()>& work, const std::function<void()>& whileWaiting);
