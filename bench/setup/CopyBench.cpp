// Copies a package tree of a few thousand files with the installer's engine and with `cp -r`, and
// prints both times and their ratio (goal: at most 1.2), and the time of the whole-package check
// that walks the tree before anything is written. Then the same beside another program that keeps
// writing a large file on the same file system, where a sync of the whole file system waits for
// that program's data too (goal: the engine no worse than `cp -r` and `sync -f` beside the same
// writer), and how long a batch of files takes to sync and how long the window goes without being
// pumped meanwhile, with one sync of the file system and with SyncFiles on pools of each size.
// Last, a large file from another file system (a package on /dev/shm, a tmpfs, copied to the disk,
// so the bytes go by reads and writes), quiet and beside the writer: its time, and the longest
// time the window's thread went between two passes of its event loop (goal: under 0.5 s).
// Usage: setup-copy-bench [files] [rounds] [MiB of the large file, 0: none]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/file/SyncFiles.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/SandboxRoot.h"
#include "setup/rules/SetupUi.h"
#include "setup/rules/CopyEngine.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"

namespace fs = std::filesystem;
extern char** environ;

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void MakePackage(const fs::path& tree, int files)
{
    std::string block(64 * 1024, 'x');
    for (int i = 0; i < files; ++i) {
        fs::path folder = tree / ("dir" + std::to_string(i / 100)) / ("sub" + std::to_string((i / 10) % 10));
        fs::create_directories(folder);
        // Sizes from 1 KiB to 64 KiB, like a program's files.
        size_t size = 1024u * (1u + static_cast<unsigned>(i * 7919) % 64u);
        std::ofstream(folder / ("file" + std::to_string(i) + ".dat"), std::ios::binary).write(block.data(), static_cast<std::streamsize>(size));
    }
}

void Run(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return;
    int status = 0;
    waitpid(pid, &status, 0);
}

// `cp -r`, and optionally `sync -f` of the file system afterwards: the installer syncs its copies
// before it gives them their names (a batch of files at a time) and syncs their folders once
// more after its copy list, so the nearer comparison includes a sync.
double CopyWithCp(const fs::path& from, const fs::path& to, bool sync)
{
    auto start = std::chrono::steady_clock::now();
    Run({"cp", "-r", from.string(), to.string()});
    if (sync) Run({"sync", "-f", to.string()});
    return Seconds(start);
}


// Another program's large write on the same file system: a file of at most `limit` bytes written
// over and over in 1 MiB blocks, never synced, so the file system always holds its dirty data.
// Removed again when the writer ends, which drops whatever of it is not on the disk yet.
class ConcurrentWriter {
public:
    ConcurrentWriter(fs::path file, std::uint64_t limit) : file_(std::move(file))
    {
        thread_ = std::jthread([this, limit](std::stop_token stop) {
            int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0) return;
            const std::string block(1 << 20, 'w');
            std::uint64_t offset = 0;
            while (!stop.stop_requested()) {
                ssize_t n = ::pwrite(fd, block.data(), block.size(), static_cast<off_t>(offset));
                if (n <= 0) break;   // a full disk ends the writing, not the benchmark
                written_ += static_cast<std::uint64_t>(n);
                offset = offset + static_cast<std::uint64_t>(n) >= limit ? 0 : offset + static_cast<std::uint64_t>(n);
            }
            ::close(fd);
        });
        // Long enough for its dirty data to pile up to what the kernel lets one writer hold.
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    ~ConcurrentWriter()
    {
        thread_.request_stop();
        thread_.join();
        std::error_code ec;
        fs::remove(file_, ec);
    }
    ConcurrentWriter(const ConcurrentWriter&) = delete;
    ConcurrentWriter& operator=(const ConcurrentWriter&) = delete;
    std::uint64_t Written() const { return written_; }

private:
    fs::path file_;
    std::atomic<std::uint64_t> written_{0};
    std::jthread thread_;
};

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct SyncFigure {
    double seconds = 0, longestPause = 0;
};

// A batch of `files` files written whole and left open unsynced, as the engine leaves a batch of
// copies, then made durable: with one sync of the file system (workers 0), which blocks the window
// throughout, or with SyncFiles on `workers` threads, pumping a stand-in window that notes the
// longest time it went without being pumped.
SyncFigure TimeBatchSync(const fs::path& folder, int files, unsigned workers)
{
    fs::create_directories(folder);
    std::string block(64 * 1024, 's');
    std::vector<int> fds;
    for (int i = 0; i < files; ++i) {
        int fd = ::open((folder / ("f" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) break;
        size_t size = 1024u * (1u + static_cast<unsigned>(i * 7919) % 64u);
        if (::write(fd, block.data(), size) < 0) std::perror("write");
        fds.push_back(fd);
    }
    SyncFigure figure;
    auto start = std::chrono::steady_clock::now(), pumped = start;
    if (workers == 0) {
        if (!fds.empty() && ::syncfs(fds[0]) != 0) std::perror("syncfs");
    } else {
        std::vector<int> errors = SyncFiles(fds, [&] {
            auto now = std::chrono::steady_clock::now();
            figure.longestPause = std::max(figure.longestPause, std::chrono::duration<double>(now - pumped).count());
            pumped = now;
        }, true, workers);
        if (std::count(errors.begin(), errors.end(), 0) != static_cast<std::ptrdiff_t>(errors.size()))
            std::fprintf(stderr, "a sync failed\n");
    }
    figure.seconds = Seconds(start);
    figure.longestPause = std::max(figure.longestPause, Seconds(pumped));
    for (int fd : fds) ::close(fd);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return figure;
}

void PrintBatchSyncs(const fs::path& base, const char* beside, int rounds)
{
    const int files = 1000;
    std::printf("a batch of %d files of 1 to 64 KiB made durable %s (median time of %d rounds, longest pause of all):\n", files, beside, rounds);
    for (unsigned workers : {0u, 1u, 4u, 8u, 16u, 32u}) {
        std::vector<double> times;
        double longestPause = 0;
        for (int round = 0; round < rounds; ++round) {
            SyncFigure f = TimeBatchSync(base / "syncs", files, workers);
            times.push_back(f.seconds);
            longestPause = std::max(longestPause, f.longestPause);
        }
        std::string how = workers == 0 ? std::string("one syncfs") : "SyncFiles on " + std::to_string(workers) + " threads";
        std::printf("  %-26s %.3f s, the window unpumped for at most %.3f s\n", (how + ":").c_str(), Median(times), longestPause);
    }
}

// The copy page's window as the engine sees it: each pass of its event loop noted, and the
// longest time between two (a Delay waits for events throughout).
class WindowLoop : public SetupUi {
public:
    int MessageBox(const std::string& text, const std::string&, int, bool) override
    {
        std::fprintf(stderr, "box: %s\n", text.c_str());
        Pass();
        return Box::IdOk;
    }
    void ShowMessage(const std::string& text) override { MessageBox(text, "", 0, false); }
    void ProcessMessages() override { Pass(); }
    void Delay(int milliseconds) override
    {
        Pass();
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        last_ = std::chrono::steady_clock::now();
    }
    void Start()
    {
        last_ = std::chrono::steady_clock::now();
        longest_ = 0;
    }
    double Longest()
    {
        Pass();
        return longest_;
    }

private:
    void Pass()
    {
        const auto now = std::chrono::steady_clock::now();
        longest_ = std::max(longest_, std::chrono::duration<double>(now - last_).count());
        last_ = now;
    }
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    double longest_ = 0;
};

// A file of `bytes` bytes of data (not a sparse one: its pages are read as a medium's would be).
bool MakeLargeFile(const fs::path& file, std::uint64_t bytes)
{
    fs::create_directories(file.parent_path());
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::string block(1 << 20, 'L');
    bool ok = true;
    for (std::uint64_t done = 0; ok && done < bytes; done += block.size()) {
        block[0] = static_cast<char>(done >> 20);
        ok = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
    }
    return ::close(fd) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    int files = argc > 1 ? std::atoi(argv[1]) : 3000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::uint64_t largeMiB = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1024;
    std::string pattern = (fs::temp_directory_path() / "calivo-copy-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    fs::path base = pattern;
    fs::path package = base / "package", root = base / "root";
    fs::create_directories(root);
    MakePackage(package / "Tree" / "Payload", files);
    std::ofstream(package / "Tool_Setup.ini") << "[SourcePath]\n1=Tree;\n[CopyPath]\n1=Dest_Path;\n"
                                                 "[FileCopyList]\n1=Payload;8;1\n";

    SandboxRoot sandbox(root);
    sandbox.MapDrive('D', package);
    sandbox.CreateLayout();
    RegistryStore registry;
    Services().Sandbox = &sandbox;
    Services().Registry = &registry;
    GetSystemFolders();
    InstallerFolder = "D:\\";
    PackageIniPath = "D:\\Tool_Setup.ini";

    // One installation by the engine into a folder of its own; its time, or a negative one when
    // the package was refused or the copy failed.
    int installs = 0;
    double checkTime = 0;
    auto engineCopy = [&]() -> double {
        std::string dest = "C:\\Apps" + std::to_string(installs++) + "\\Tool";
        fs::create_directories(sandbox.ToHost(dest).Path);
        InstallFolder = dest;
        RecordIniPath = dest + "\\Setup.ini";
        // The install step's check of the whole package, which walks the package's folders; the
        // engine checks the package again itself, so its time below includes one more walk.
        auto checkStart = std::chrono::steady_clock::now();
        if (!CheckPackage(IniAt(PackageIniPath), "").empty()) {
            std::fprintf(stderr, "the package was refused\n");
            return -1;
        }
        checkTime = Seconds(checkStart);
        auto start = std::chrono::steady_clock::now();
        CopyEngine engine(InstallInputs{"Tool", "", "", "", "", 0});
        if (!engine.Run()) {
            std::fprintf(stderr, "the engine's copy failed\n");
            return -1;
        }
        return Seconds(start);
    };

    // The large file: the package on /dev/shm for it, the root where it is; its copy's time and the
    // window's longest time without a pass of its loop, or a negative time when it failed.
    const fs::path largePackage = fs::path("/dev/shm") / (fs::path(base).filename().string() + "-large");
    struct stat shm {}, here {};
    const bool otherFileSystem = largeMiB > 0 && ::stat("/dev/shm", &shm) == 0 && ::stat(base.c_str(), &here) == 0 &&
                                 shm.st_dev != here.st_dev;
    bool largeReady = false;
    if (otherFileSystem) {
        largeReady = MakeLargeFile(largePackage / "Big" / "Large.dat", largeMiB << 20);
        std::ofstream(largePackage / "Tool_Setup.ini") << "[SourcePath]\n1=Big;\n[CopyPath]\n1=Dest_Path;\n"
                                                          "[FileCopyList]\n1=Large.dat;1;1\n";
        if (!largeReady) std::fprintf(stderr, "the large file cannot be made in %s\n", largePackage.c_str());
    }
    WindowLoop window;
    auto largeCopy = [&](double& longest) -> double {
        sandbox.MapDrive('D', largePackage);
        Services().Ui = &window;
        window.Start();
        const int install = installs;
        const double time = engineCopy();
        longest = window.Longest();
        Services().Ui = nullptr;
        sandbox.MapDrive('D', package);
        std::error_code ec;
        fs::remove_all(sandbox.ToHost("C:\\Apps" + std::to_string(install)).Path, ec);
        return time;
    };
    auto printLarge = [&](const char* beside, double time, double longest) {
        std::printf("a %llu MiB file from another file system (/dev/shm to the disk) %s:\n",
                    static_cast<unsigned long long>(largeMiB), beside);
        if (time < 0) return;
        std::printf("installer copy (synced, then named):  %.3f s\n", time);
        std::printf("the window's longest time between two passes of its event loop: %.3f s (goal: under 0.5 s: %s)\n", longest,
                    longest < 0.5 ? "met" : "NOT met");
        std::fflush(stdout);
    };

    double bestEngine = 1e9, bestCheck = 1e9, bestCp = 1e9, bestCpSync = 1e9;
    Run({"sync"});
    for (int round = 0; round < rounds; ++round) {
        double engineTime = engineCopy();
        if (engineTime < 0) return 1;
        bestEngine = std::min(bestEngine, engineTime);
        bestCheck = std::min(bestCheck, checkTime);
        bestCp = std::min(bestCp, CopyWithCp(package / "Tree" / "Payload", base / ("cp" + std::to_string(round)), false));
        Run({"sync"});
        bestCpSync = std::min(bestCpSync, CopyWithCp(package / "Tree" / "Payload", base / ("cps" + std::to_string(round)), true));
        Run({"sync"});
    }
    std::printf("files: %d (best of %d rounds)\n", files, rounds);
    std::printf("installer copy (synced, then named):  %.3f s\n", bestEngine);
    std::printf("whole-package check (before step 5):  %.3f s\n", bestCheck);
    std::printf("cp -r and sync -f:                    %.3f s\n", bestCpSync);
    std::printf("cp -r without a sync:                 %.3f s\n", bestCp);
    const double ratio = bestEngine / bestCpSync;
    std::printf("ratio to cp -r and sync -f:           %.2f (goal: at most 1.2: %s)\n", ratio, ratio <= 1.2 ? "met" : "NOT met");
    std::printf("ratio to cp -r without a sync:        %.2f\n", bestEngine / bestCp);
    std::fflush(stdout);
    PrintBatchSyncs(base, "on a quiet disk", 3);
    if (largeMiB > 0 && !otherFileSystem) {
        std::printf("a large file from another file system: left out, /dev/shm and %s are one file system\n", base.c_str());
    } else if (largeReady) {
        Run({"sync"});
        double longest = 0;
        const double time = largeCopy(longest);
        printLarge("on a quiet disk", time, longest);
    }

    // Beside a writer: its file takes at most a quarter of the free space, and at most 1 GiB;
    // on a disk with less than 256 MiB free this part is left out.
    struct statvfs disk {};
    const std::uint64_t freeBytes = ::statvfs(base.c_str(), &disk) == 0 ? std::uint64_t{disk.f_bavail} * disk.f_frsize : 0;
    const std::uint64_t limit = std::min<std::uint64_t>(std::uint64_t{1} << 30, freeBytes / 4);
    if (limit < (std::uint64_t{64} << 20)) {
        std::printf("beside a writer: left out, only %llu MiB free\n", static_cast<unsigned long long>(freeBytes >> 20));
    } else {
        const int writerRounds = std::max(1, std::min(rounds, 3));
        std::vector<double> engineTimes, cpTimes;
        double writtenPerSecond = 0;
        auto phaseStart = std::chrono::steady_clock::now();
        for (int round = 0; round < writerRounds; ++round) {
            {
                ConcurrentWriter writer(base / "writer.big", limit);
                auto start = std::chrono::steady_clock::now();
                std::uint64_t before = writer.Written();
                double engineTime = engineCopy();
                if (engineTime < 0) return 1;
                engineTimes.push_back(engineTime);
                cpTimes.push_back(CopyWithCp(package / "Tree" / "Payload", base / ("cpw" + std::to_string(round)), true));
                writtenPerSecond = static_cast<double>(writer.Written() - before) / Seconds(start) / (1 << 20);
            }
            Run({"sync"});
            // Bounded whatever the disk: a slow one gets fewer rounds.
            if (Seconds(phaseStart) > 120) break;
        }
        std::printf("beside a writer of a %llu MiB file on the same file system (%.0f MiB/s written; median of %zu rounds):\n",
                    static_cast<unsigned long long>(limit >> 20), writtenPerSecond, engineTimes.size());
        const double engineTime = Median(engineTimes), cpTime = Median(cpTimes);
        std::printf("installer copy (synced, then named):  %.3f s\n", engineTime);
        std::printf("cp -r and sync -f:                    %.3f s\n", cpTime);
        const double writerRatio = engineTime / cpTime;
        std::printf("ratio to cp -r and sync -f:           %.2f (goal: no worse than that beside the same writer, at most 1.0: %s)\n",
                    writerRatio, writerRatio <= 1.0 ? "met" : "NOT met");
        std::fflush(stdout);
        {
            ConcurrentWriter writer(base / "writer.big", limit);
            PrintBatchSyncs(base, "beside the writer", 3);
        }
        Run({"sync"});
        if (largeReady) {
            double longest = 0, time = 0;
            {
                ConcurrentWriter writer(base / "writer.big", limit);
                time = largeCopy(longest);
            }
            printLarge("beside the writer", time, longest);
            Run({"sync"});
        }
    }
    std::error_code ec;
    fs::remove_all(base, ec);
    fs::remove_all(largePackage, ec);
    return 0;
}
