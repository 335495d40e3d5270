#include "setup/rules/SetupPlatform.h"

#include <system_error>

#include "platform/file/AtomicFile.h"
#include "platform/file/Beneath.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/WizardState.h"

namespace fs = std::filesystem;

SetupOptions ParseSetupOptions(const std::vector<std::string>& args, const fs::path& executableFolder,
                               const char* environmentRoot, const char* home)
{
    SetupOptions o;
    o.Package = executableFolder;
    if (environmentRoot && *environmentRoot) o.Root = environmentRoot;
    else if (home && *home) o.Root = fs::path(home) / ".local/share/calivo/setup-root";
    size_t i = 0;
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        const std::string& a = args[i];
        if (a.rfind("--root=", 0) == 0 && a.size() > 7) o.Root = a.substr(7);
        else if (a.rfind("--package=", 0) == 0 && a.size() > 10) o.Package = a.substr(10);
        else if (a == "--help") o.Help = true;
        else o.Error = "unknown option " + a;
    }
    o.Arguments.assign(args.begin() + static_cast<long>(i), args.end());
    if (o.Error.empty() && !o.Help && o.Root.empty()) o.Error = "no sandbox root: give --root=DIR or set CALIVO_SETUP_ROOT";
    return o;
}

const char* SetupUsage()
{
    return "usage: Setup [--root=DIR] [--package=DIR] [<window> <index>|Pass [1]]\n"
           "Installs a package into a sandbox root that stands in for a Windows PC; only root may install.\n"
           "  --root=DIR     the sandbox root: drive C: is DIR/C, the registry DIR/registry.reg, and the\n"
           "                 programs the installer starts are logged in DIR/process.log\n"
           "                 (default: $CALIVO_SETUP_ROOT, else $HOME/.local/share/calivo/setup-root)\n"
           "  --package=DIR  the package folder, the one holding SetupInfo\\; it is drive D:\n"
           "                 (default: the folder of the Setup program)\n"
           "  --help         this text\n"
           "  <window> <index> [1]\n"
           "                 a launcher's unattended install: the launcher's window, the [Parent Path]\n"
           "                 entry of the package's SetupWizard.ini to install into (or Pass), and 1 to\n"
           "                 end without the Finish page\n"
           "Without arguments after the options, the wizard asks for a language and walks its pages.\n";
}

void TellLauncherOfFailedStart(const SetupOptions& options)
{
    const SetupCommandLine line = ParseSetupCommandLine(options.Arguments);
    if (!line.Error.empty() || line.LauncherWindow == 0) return;
    std::error_code ec;
    if (options.Root.empty() || !fs::is_directory(options.Root, ec)) return;
    // Through the root's own run folder, as the installer's window would tell it.
    const fs::path root = fs::canonical(options.Root, ec);
    if (ec) return;
    const WriteConfinement confined(root.string());
    SocketLauncherChannel(root / "run").PostMessage(line.LauncherWindow, LauncherMessage, LauncherFailed, 0);
}

SetupPlatform::SetupPlatform(const SetupOptions& options, SetupUi* ui) : ui_(ui)
{
    std::error_code ec;
    fs::create_directories(options.Root, ec);
    if (ec || !fs::is_directory(options.Root)) {
        error_ = "cannot create the sandbox root " + options.Root.string() + ": " + ec.message();
        return;
    }
    // The root is resolved once, as it stands now (a relative path, a link on the way), and every
    // path under it is built from that: the confinement below holds for all of them, so nothing
    // swapped in beneath the root later leads a write or the launcher's message out of it.
    const fs::path root = fs::canonical(options.Root, ec);
    if (ec) {
        error_ = "cannot resolve the sandbox root " + options.Root.string() + ": " + ec.message();
        return;
    }
    if (!fs::is_directory(options.Package, ec)) {
        error_ = "the package folder " + options.Package.string() + " does not exist";
        return;
    }
    sandbox_ = std::make_unique<SandboxRoot>(root);
    sandbox_->MapDrive(PackageDrive, options.Package);
    if (!sandbox_->CreateLayout(&error_)) return;
    // Made as the layout's folders are, beneath the root: a link in its place is refused.
    if (std::string why; !CreateFolderChecked((root / "run").string(), &why)) {
        error_ = "cannot create " + (root / "run").string() + ": " + why;
        return;
    }
    // Rewrites of the shared state files that a killed installer left half done: their
    // temporaries go (a running installer's stay, it holds them).
    RemoveAbandonedTemporaries((root / "registry.reg").string());
    if (HostPath kv = sandbox_->ToHost(sandbox_->WindowsFolder() + "\\KVFile.ini"); kv.Ok)
        RemoveAbandonedTemporaries(kv.Path.string());
    registry_ = std::make_unique<RegistryStore>(root / "registry.reg");
    // A registry file that is no regular file is the installer's to refuse, with its box and
    // the launcher told, as any other state file it cannot use; a malformed one ends the start.
    if (!registry_->LoadError().empty() && NoPlainHostFile(registry_->File().string()).empty())
        error_ = registry_->LoadError();
    processes_ = std::make_unique<HostProcessRunner>(root / "process.log");
    launcher_ = std::make_unique<SocketLauncherChannel>(root / "run");
}

SetupPlatform::~SetupPlatform()
{
    SetupServices& s = Services();
    if (s.Sandbox == sandbox_.get()) s = SetupServices();
}

void SetupPlatform::Install()
{
    SetupServices& s = Services();
    s.Sandbox = sandbox_.get();
    s.Registry = registry_.get();
    s.Processes = processes_.get();
    s.Launcher = launcher_.get();
    s.Ui = ui_;
    GetSystemFolders();
    InstallerFolder = std::string(1, PackageDrive) + ":\\";
    SetupInfoFolder = InstallerFolder + "SetupInfo\\";
}
