/*
 * Builds a throwaway installer sandbox under the system temp folder: one unique base folder
 * holding a root for drive C:, a package folder mapped as drive D:, and an unmapped outside
 * folder. The constructor lays out the sandbox, resets the installer's shared state and points the
 * global services at this object's registry, process runner, launcher and UI. The destructor
 * undoes both before deleting the base folder. Host, Write, Read and Exists turn Windows paths
 * into host paths through the sandbox, and free helpers handle raw file bytes and UTF-16LE
 * encoding.
 */
#include "SetupSandbox.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"

namespace fs = std::filesystem;

fs::path SetupSandbox::MakeTemp()
{
    std::string pattern = (fs::temp_directory_path() / "calivo-setup-XXXXXX").string();
    // mkdtemp fills in the trailing XXXXXX in place, so pattern names the created folder
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return fs::weakly_canonical(pattern);
}

// The comma expression sets base_ and root_ and creates root before Sandbox is built from root_,
// which works only because those members are declared before Sandbox.
SetupSandbox::SetupSandbox()
    : Sandbox((base_ = MakeTemp(), root_ = base_ / "root", fs::create_directories(root_), root_))
{
    package_ = base_ / "package";
    outside_ = base_ / "outside";
    fs::create_directories(package_);
    fs::create_directories(outside_);
    Sandbox.MapDrive('D', package_);
    std::string error;
    if (!Sandbox.CreateLayout(&error)) throw std::runtime_error(error);
    ResetSetupState();
    SetupServices& s = Services();
    s.Sandbox = &Sandbox;
    s.Registry = &Registry;
    s.Processes = &Processes;
    s.Launcher = &Launcher;
    s.Ui = &Ui;
    GetSystemFolders();
    InstallerFolder = "D:\\";
    SetupInfoFolder = "D:\\SetupInfo\\";
}

SetupSandbox::~SetupSandbox()
{
    // Services are cleared first so no global pointer is left aimed at members destroyed after
    // this body.
    Services() = SetupServices();
    ResetSetupState();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(base_, ec);
}

fs::path SetupSandbox::Host(const std::string& windowsPath) const
{
    HostPath p = Sandbox.ToHost(windowsPath);
    if (!p.Ok) throw std::runtime_error(p.Error);
    return p.Path;
}

fs::path SetupSandbox::Write(const std::string& windowsPath, const std::string& content) const
{
    fs::path p = Host(windowsPath);
    fs::create_directories(p.parent_path());
    WriteHostFile(p, content);
    return p;
}

std::string SetupSandbox::Read(const std::string& windowsPath) const { return ReadHostFile(Host(windowsPath)); }

bool SetupSandbox::Exists(const std::string& windowsPath) const
{
    // Unlike Host, a path that does not map gives false instead of throwing.
    HostPath p = Sandbox.ToHost(windowsPath);
    std::error_code ec;
    return p.Ok && fs::exists(p.Path, ec);
}

std::string ReadHostFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteHostFile(const fs::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::vector<unsigned char> Utf16LeWithBom(const std::string& utf8)
{
    std::vector<unsigned char> out = {0xFF, 0xFE};
    auto unit = [&](unsigned u) {
        out.push_back(static_cast<unsigned char>(u & 0xFF));
        out.push_back(static_cast<unsigned char>(u >> 8));
    };
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned cp;
        int len;
        // The lead byte sets the sequence length; for "é", C3 A9: C3>>5 is 6, so cp is 3, then
        // (3<<6)|0x29 gives 0xE9.
        if (c < 0x80) cp = c, len = 1;
        else if ((c >> 5) == 6) cp = c & 0x1F, len = 2;
        else if ((c >> 4) == 14) cp = c & 0x0F, len = 3;
        else cp = c & 0x07, len = 4;
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
        i += static_cast<size_t>(len);
        // Code points above the BMP become a surrogate pair: U+1F600 leaves 0xF600, giving D83D
        // then DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}
