#pragma once
// The identification and the connection check, over the model state (common/ModelState.h) and
// the register link (services/RegisterLink.h).
#include <array>
#include <cstdint>

#include "calivo/common/ModelState.h"
#include "calivo/services/RegisterLink.h"

bool IdentifyController();
bool CheckConnection();

// Puts the link and model state back to its start values (tests).
void ResetLinkState();
