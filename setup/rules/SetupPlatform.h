#pragma once
// The installer's run-time platform: the sandbox root with its drives, the registry file, the
// process runner with its log and the launcher channel, made from the command line and the
// environment, and installed as the services of the installer's rules.
//
// Command line: options beginning with "--" come first and are taken out; what is left are the
// installer's own positional arguments (launcher window, parent-path index or "Pass", skip-finish).
//   --root=DIR      the sandbox root (default: $CALIVO_SETUP_ROOT, else ~/.local/share/calivo/setup-root)
//   --package=DIR   the installation medium: the folder holding "SetupInfo\" (default: the
//                   installer executable's folder); it is drive D: of the sandbox
//   --help          the usage
// Files under the root: C/ (drive C:), registry.reg, process.log, run/ (launcher sockets).
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "setup/rules/SetupState.h"

struct SetupOptions {
    std::filesystem::path Root;
    std::filesystem::path Package;
    std::vector<std::string> Arguments;   // positional, without the program name
    std::string Error;                    // set when an option is unknown or malformed
    bool Help = false;                    // --help: print SetupUsage() and do nothing else
};

// What `Setup --help` prints, and what follows an option's error.
const char* SetupUsage();

// `executableFolder` is the default package folder; `environmentRoot` the value of
// CALIVO_SETUP_ROOT (may be null); `home` the value of HOME (may be null).
SetupOptions ParseSetupOptions(const std::vector<std::string>& args, const std::filesystem::path& executableFolder,
                               const char* environmentRoot, const char* home);

constexpr char PackageDrive = 'D';

// A start that ends before the installer's window (an option it does not know, a sandbox that
// cannot be set up, a registry file that cannot be read, a user without administrator rights)
// tells the launcher that started it: 10, posted once to the window of the positional arguments,
// through the root's run folder. Where the root does not exist (it could not be made) no
// launcher can be reached and nothing is posted.
void TellLauncherOfFailedStart(const SetupOptions& options);

class SetupPlatform {
public:
    // Creates the root and its layout when missing; Ok() tells whether that worked.
    SetupPlatform(const SetupOptions& options, SetupUi* ui);
    ~SetupPlatform();
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    // Sets Services() to this platform and fills the installer's folders (Windows, system,
    // installer and SetupInfo folder).
    void Install();

    SandboxRoot& Sandbox() { return *sandbox_; }
    RegistryStore& Registry() { return *registry_; }

private:
    std::unique_ptr<SandboxRoot> sandbox_;
    std::unique_ptr<RegistryStore> registry_;
    std::unique_ptr<HostProcessRunner> processes_;
    std::unique_ptr<SocketLauncherChannel> launcher_;
    SetupUi* ui_;
    std::string error_;
};
