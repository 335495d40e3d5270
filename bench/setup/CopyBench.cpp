// Copies a package tree of a few thousand files with the installer's engine and with `cp -r`, and
// prints both times and their ratio (goal: at most 1.2), and the time of the whole-package check
// that walks the tree before anything is written. Usage: setup-copy-bench [files] [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "platform/win/RegistryStore.h"
#include "platform/win/SandboxRoot.h"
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
// before it gives them their names (a sync of the file system for each batch of files) and once
// more after its copy list, so the nearer comparison includes a sync.
double CopyWithCp(const fs::path& from, const fs::path& to, bool sync)
{
    auto start = std::chrono::steady_clock::now();
    Run({"cp", "-r", from.string(), to.string()});
    if (sync) Run({"sync", "-f", to.string()});
    return Seconds(start);
}

} // namespace

int main(int argc, char** argv)
{
    int files = argc > 1 ? std::atoi(argv[1]) : 3000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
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

    double bestEngine = 1e9, bestCheck = 1e9, bestCp = 1e9, bestCpSync = 1e9;
    Run({"sync"});
    for (int round = 0; round < rounds; ++round) {
        std::string dest = "C:\\Apps" + std::to_string(round) + "\\Tool";
        fs::create_directories(sandbox.ToHost(dest).Path);
        InstallFolder = dest;
        RecordIniPath = dest + "\\Setup.ini";
        // The install step's check of the whole package, which walks the package's folders; the
        // engine checks the package again itself, so its time below includes one more walk.
        auto checkStart = std::chrono::steady_clock::now();
        if (!CheckPackage(IniAt(PackageIniPath), "").empty()) {
            std::fprintf(stderr, "the package was refused\n");
            return 1;
        }
        bestCheck = std::min(bestCheck, Seconds(checkStart));
        auto start = std::chrono::steady_clock::now();
        CopyEngine engine(InstallInputs{"Tool", "", "", "", "", 0});
        if (!engine.Run()) {
            std::fprintf(stderr, "the engine's copy failed\n");
            return 1;
        }
        bestEngine = std::min(bestEngine, Seconds(start));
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
    std::error_code ec;
    fs::remove_all(base, ec);
    return 0;
}
