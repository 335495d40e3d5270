#include "platform/file/SyncFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

// Well under the half second after which a window that does not repaint looks hung, and long
// enough that the pumping costs nothing next to the syncs.
constexpr std::chrono::milliseconds PumpInterval{20};

} // namespace

std::vector<int> RunOnWorkers(std::size_t count, const std::function<void(std::size_t)>& prepare,
                              const std::function<int(std::size_t)>& task, const std::function<void()>& whileWaiting,
                              unsigned workers)
{
    std::vector<int> results(count, 0);
    if (count == 0) return results;
    std::atomic<std::size_t> nextPrepared{0};
    std::mutex mutex;
    std::condition_variable allDone;
    std::size_t next = 0, done = 0;   // under the mutex
    // Set under the mutex once whileWaiting has thrown: a task is taken up under the mutex too,
    // so none starts after that, on any thread.
    std::atomic<bool> stopping{false};
    {
        // Declared after what the workers use, so that an exception from whileWaiting leaves
        // through their destructors, which join them, before any of that goes.
        std::vector<std::jthread> pool;
        const std::size_t threads = std::clamp<std::size_t>(workers, 1, count);
        pool.reserve(threads);
        for (std::size_t t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                if (prepare)
                    for (std::size_t i = nextPrepared.fetch_add(1); i < count && !stopping; i = nextPrepared.fetch_add(1))
                        prepare(i);
                for (;;) {
                    std::size_t i;
                    {
                        std::lock_guard lock(mutex);
                        if (stopping || next >= count) return;
                        i = next++;
                    }
                    results[i] = task(i);
                    std::lock_guard lock(mutex);
                    if (++done == count) allDone.notify_one();
                }
            });
        std::unique_lock lock(mutex);
        while (!allDone.wait_for(lock, PumpInterval, [&] { return done == count; })) {
            lock.unlock();
            try {
                whileWaiting();
            } catch (...) {
                // Every thread is stopped at once, before the first is joined: stopping them one
                // by one as they are joined left the others taking up tasks meanwhile.
                lock.lock();
                stopping = true;
                lock.unlock();
                throw;
            }
            lock.lock();
        }
    }
    return results;
}

void RunWhileWaiting(const std::function<void()>& work, const std::function<void()>& whileWaiting)
{
    std::exception_ptr failed;
    RunOnWorkers(
        1, nullptr,
        [&](std::size_t) {
            try {
                work();
            } catch (...) {
                failed = std::current_exception();
            }
            return 0;
        },
        whileWaiting, 1);
    if (failed) std::rethrow_exception(failed);
}

namespace {

// An ext4 file system with a journal running: its journal thread is named in sysfs ("<none>"
// without a journal, as ext2 and ext4 made without one are mounted).
bool Ext4HasJournal(dev_t device)
{
    const std::string block = "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::ifstream uevent(block + "/uevent");
    std::string line, name;
    while (std::getline(uevent, line))
        if (line.rfind("DEVNAME=", 0) == 0) name = line.substr(8);
    if (name.empty() || name.find('/') != std::string::npos) return false;
    std::ifstream task("/sys/fs/ext4/" + name + "/journal_task");
    std::string pid;
    return std::getline(task, pid) && !pid.empty() && pid != "<none>";
}

// What the file system of `fd` is, when that alone decides whether it commits in order; its
// device otherwise (an ext4, with or without its journal).
std::optional<bool> KnownByKind(int fd, dev_t& device)
{
    constexpr long Ext4 = 0xEF53, Xfs = 0x58465342;
    struct statfs fs {};
    struct stat st {};
    if (::fstatfs(fd, &fs) != 0 || ::fstat(fd, &st) != 0) return false;
    if (fs.f_type == Xfs) return true;
    if (fs.f_type != Ext4) return false;
    device = st.st_dev;
    return std::nullopt;
}

} // namespace

bool CommitsInOrder(int fd)
{
    dev_t device = 0;
    const std::optional<bool> known = KnownByKind(fd, device);
    return known ? *known : Ext4HasJournal(device);
}

bool CommitOrderCache::CommitsInOrder(int fd)
{
    dev_t device = 0;
    if (const std::optional<bool> known = KnownByKind(fd, device)) return *known;
    auto it = journaled_.find(device);
    if (it == journaled_.end()) it = journaled_.emplace(device, Ext4HasJournal(device)).first;
    return it->second;
}

std::vector<int> WriteBackFiles(const std::vector<int>& fds, const std::function<void()>& whileWaiting, unsigned workers)
{
    return RunOnWorkers(
        fds.size(), [&](std::size_t i) { ::sync_file_range(fds[i], 0, 0, SYNC_FILE_RANGE_WRITE); },
        [&](std::size_t i) {
            constexpr unsigned all = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
            int rc;
            do rc = ::sync_file_range(fds[i], 0, 0, all);
            while (rc != 0 && errno == EINTR);
            return rc == 0 ? 0 : errno;
        },
        whileWaiting, workers);
}

std::vector<int> SyncFiles(const std::vector<int>& fds, const std::function<void()>& whileWaiting, bool dataOnly,
                           unsigned workers)
{
    // Starting every file's write-back before the first sync waits lets the device take them all
    // in one stream; even the start can block when the device's queue is full, so it runs on the
    // workers too, in the same pool, so that the pumping keeps its pace. Its own failures show
    // again in the sync, which reports them.
    return RunOnWorkers(
        fds.size(), [&](std::size_t i) { ::sync_file_range(fds[i], 0, 0, SYNC_FILE_RANGE_WRITE); },
        [&](std::size_t i) {
            int rc;
            do rc = dataOnly ? ::fdatasync(fds[i]) : ::fsync(fds[i]);
            while (rc != 0 && errno == EINTR);
            return rc == 0 ? 0 : errno;
        },
        whileWaiting, workers);
}
