#pragma once
// A package that uses every row of every list, installed into a sandbox as the step machine
// leaves it before the copy page starts: destination C:\Apps\Tool, record C:\Apps\Tool\Setup.ini.
#include <atomic>
#include <string>

#include "SetupSandbox.h"
#include "setup/rules/CopyEngine.h"

// The package setup INI (D:\SetupInfo\Tool_Setup.ini) of the full fixture.
extern const char* const kFullPackageIni;

// Writes the package's files and the INI `packageIni` (kFullPackageIni by default), seeds the
// registry and the earlier installation, and sets the installer's state for the engine.
void PreparePackage(SetupSandbox& box, const std::string& packageIni = kFullPackageIni);
InstallInputs FixtureInputs();

// Every file and folder under a host folder, one line each: "path" for folders, "path = content"
// for files, "path -> target" for links; sorted.
std::string TreeListing(const std::filesystem::path& folder);

// The window as the installer pumps it: its passes counted where a worker can see them.
struct PassCountingUi : RecordingSetupUi {
    std::atomic<int> Passes{0};
    void ProcessMessages() override
    {
        ++Passes;
        RecordingSetupUi::ProcessMessages();
    }
};

// Waits, up to a generous limit, until the window's loop has passed `passes` more times than now;
// false when it has not (its thread did not pump while this one waited).
bool PumpedMeanwhile(const PassCountingUi& ui, int passes);
