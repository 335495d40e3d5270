#include "setup/SetupMain.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/win/AdminCheck.h"
#include "platform/win/WinApi.h"
#include "setup/QtSetupUi.h"
#include "setup/rules/SetupPlatform.h"

int SetupMain(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string exeFolder = ApplicationFolder();
    SetupOptions options = ParseSetupOptions(args, exeFolder, std::getenv("CALIVO_SETUP_ROOT"), std::getenv("HOME"));
    if (!options.Error.empty()) {
        std::fprintf(stderr, "Setup: %s\n", options.Error.c_str());
        return 2;
    }
    // A test hook: CALIVO_SETUP_ADMIN=0 or 1 replaces the administrator check's answer.
    if (const char* admin = std::getenv("CALIVO_SETUP_ADMIN"); admin && (admin[0] == '0' || admin[0] == '1'))
        SetAdministratorOverride(admin[0] == '1');

    InitWidgetToolkit(argc, argv);
    QtSetupUi ui;
    SetupPlatform platform(options, &ui);
    if (!platform.Ok()) {
        std::fprintf(stderr, "Setup: %s\n", platform.Error().c_str());
        return 2;
    }
    platform.Install();
    if (!IsAdministrator()) {
        ::MessageBox(nullptr,
                     "You have no right to install this software, please request for assistance to the system "
                     "administrator !!",
                     "Information", MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    Application->Initialize();
    Application->Title = "Setup";
    // The wizard's main window and pages start here.
    return 0;
}
