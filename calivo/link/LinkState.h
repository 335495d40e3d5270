#pragma once
// The identification and the connection check, over the model state (common/ModelState.h) and
// the register link (services/RegisterLink.h).
#include <array>
#include <cstdint>
#include <optional>

#include "calivo/common/ModelState.h"
#include "calivo/services/RegisterLink.h"

bool IdentifyController();
bool CheckConnection();

// The connection check before a write. It identifies the controller at CurrentSlaveAddress and,
// when that fails, fails as CheckConnection does (its box, the commands disabled, the grids
// blanked). Unlike CheckConnection it never sets the model up: a write sends the page the user
// saw or nothing, and a set-up would read the controller over that page first. What the write
// may do is the outcome; the model code is the one the controller reported.
struct WriteTarget {
    enum class Outcome {
        NoController,   // it did not answer the identification
        NoPage,         // no parameter page is shown, so there is nothing to send
        OtherSeries,    // its model is of another series than the page shown
        PageSeries,     // the page shown was laid out for its series: the page may be written
    };
    Outcome Result;
    std::int32_t ControllerCode;
};
WriteTarget CheckConnectionForWrite();

// The model code of the parameter page the main window shows, or 0 when it shows none: no model,
// or its grids hidden (a ReScan hides them until a controller is set up or a file is opened).
// Its hundreds are the series the page was laid out for.
std::int32_t ShownPageModel();

// The controller the commands address, as a window that keeps its values knows it. Values read
// for one identity are another controller's under any other: another address, another model, or
// a scan since (a scan may find another controller at the same address).
struct ControllerIdentity {
    std::int32_t Address = 0;
    std::int32_t Model = 0;
    std::int32_t Scan = 0;
    bool operator==(const ControllerIdentity&) const = default;
};
ControllerIdentity ConnectedController();
// Whose values a window holds. A window shown for another controller than theirs empties them
// before it reads, so a read that fails leaves nothing of the other one to see or to write.
class ControllerValues {
public:
    // True when the window is shown for another controller than the one its values came from
    // (always at the first showing); from then on its values are the connected controller's.
    bool ShownForAnother()
    {
        const ControllerIdentity shown = ConnectedController();
        if (of_ == shown) return false;
        of_ = shown;
        return true;
    }

private:
    std::optional<ControllerIdentity> of_;
};
// Every scan (the first and each ReScan) calls this before it probes.
void CountScan();

// Puts the link and model state back to its start values (tests).
void ResetLinkState();
