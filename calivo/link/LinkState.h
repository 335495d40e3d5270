#pragma once
// The identification and the connection check, over the model state (common/ModelState.h) and
// the register link (services/RegisterLink.h).
#include <array>
#include <cstdint>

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
// Every scan (the first and each ReScan) calls this before it probes.
void CountScan();

// Puts the link and model state back to its start values (tests).
void ResetLinkState();
