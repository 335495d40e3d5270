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
