// A stand-in for an installed product's "UnInstall.exe", for the installer's tests. Copied into
// an installation folder of a sandbox and started by the installer, it behaves as the installer
// expects of an uninstaller: it publishes its process id in KVFile.ini, removes the installation's
// files (not itself: the installer deletes it afterwards) and deletes its product's [ClientPath]
// entry. The drive is found by walking up from its own folder to the one holding
// "Windows/KVFile.ini"; the product key is the installation record's [Software] Product_Name.
//
// CALIVO_FAKE_UNINSTALL chooses a misbehaviour: "keep" leaves the [ClientPath] entry, "silent"
// never publishes its process id, "slow" takes two seconds before it removes anything.
// Every start appends its arguments to "uninstall.log" in the drive's folder.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/vcl/IniFiles.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return 2;
    fs::path folder = self.parent_path();
    fs::path drive = folder;
    while (!drive.empty() && !fs::exists(drive / "Windows" / "KVFile.ini")) {
        if (drive == drive.parent_path()) return 3;
        drive = drive.parent_path();
    }
    std::string mode = std::getenv("CALIVO_FAKE_UNINSTALL") ? std::getenv("CALIVO_FAKE_UNINSTALL") : "";
    {
        std::ofstream log(drive / "uninstall.log", std::ios::app);
        log << self.filename().string();
        for (int i = 1; i < argc; ++i) log << " [" << argv[i] << "]";
        log << "\n";
    }
    TIniFile kv((drive / "Windows" / "KVFile.ini").string());
    std::string key = TIniFile((folder / "Setup.ini").string()).ReadString("Software", "Product_Name", "");
    if (mode != "silent") kv.WriteInteger("UnInstallChilden", "ChildrenID", static_cast<int>(::getpid()));
    if (mode == "slow") std::this_thread::sleep_for(std::chrono::seconds(2));
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        if (e.path() == self) continue;
        fs::remove_all(e.path(), ec);
    }
    if (mode != "keep" && !key.empty()) kv.DeleteKey("ClientPath", key);
    return 0;
}
