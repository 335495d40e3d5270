#include "setup/SetupMain.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/win/AdminCheck.h"
#include "platform/win/WinApi.h"
#include "setup/ConfirmForm.h"
#include "setup/CopyForm.h"
#include "setup/FinishForm.h"
#include "setup/LicenseForm.h"
#include "setup/LogoForm.h"
#include "setup/PrepareForm.h"
#include "setup/QtSetupUi.h"
#include "setup/SelectFolderForm.h"
#include "setup/SelectLanguage.h"
#include "setup/ShortCutForm.h"
#include "setup/WelcomeForm.h"
#include "setup/frmSetupMainform.h"
#include "setup/rules/SetupPlatform.h"
#include "setup/rules/SetupState.h"

int SetupMain(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string exeFolder = ApplicationFolder();
    SetupOptions options = ParseSetupOptions(args, exeFolder, std::getenv("CALIVO_SETUP_ROOT"), std::getenv("HOME"));
    if (options.Help) {
        std::fputs(SetupUsage(), stdout);
        return 0;
    }
    if (!options.Error.empty()) {
        TellLauncherOfFailedStart(options);
        std::fprintf(stderr, "Setup: %s\n%s", options.Error.c_str(), SetupUsage());
        return 2;
    }
    // A test hook: CALIVO_SETUP_ADMIN=0 or 1 replaces the administrator check's answer.
    if (const char* admin = std::getenv("CALIVO_SETUP_ADMIN"); admin && (admin[0] == '0' || admin[0] == '1'))
        SetAdministratorOverride(admin[0] == '1');

    InitWidgetToolkit(argc, argv);
    QtSetupUi ui;
    SetupPlatform platform(options, &ui);
    if (!platform.Ok()) {
        // The launcher first, as every failure tells it before its box.
        TellLauncherOfFailedStart(options);
        std::fprintf(stderr, "Setup: %s\n", platform.Error().c_str());
        // Said where a user looks too: the sandbox's folders could not be made (a full disk).
        ::MessageBox(nullptr, "Setup cannot prepare its sandbox: " + platform.Error() + ".", "Error", MB_OK | MB_ICONSTOP);
        return 2;
    }
    platform.Install();
    if (!IsAdministrator()) {
        // Nothing is installed: the launcher must not take the silent end for a success.
        TellLauncherOfFailedStart(options);
        ::MessageBox(nullptr,
                     "You have no right to install this software, please request for assistance to the system "
                     "administrator !!",
                     "Information", MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    Application->Initialize();
    Application->Title = "Setup";
    SetupArguments = options.Arguments;
    try {
        Application->CreateForm(SetupMainForm);
        Application->CreateForm(frmPrepareForm);
        Application->CreateForm(frmWelcomeForm);
        Application->CreateForm(frmLicenseForm);
        Application->CreateForm(frmSelectFolderForm);
        Application->CreateForm(frmShortCutForm);
        Application->CreateForm(frmConfirmForm);
        Application->CreateForm(frmCopyForm);
        Application->CreateForm(frmFinishForm);
        Application->CreateForm(frmLogoForm);
        Application->CreateForm(frmSelectLanguage);
        Application->Run();
    } catch (const SetupEnds&) {
        // The language dialog was cancelled: the installer ends before its window.
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
    Application->DestroyForms();
    // A write that failed has been reported; the run must not look like a success.
    return RunFailed() ? 1 : 0;
}
