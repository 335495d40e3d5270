#pragma once
// The link and model state that every command dispatches on. Module-level, living as long as the
// program.
#include <array>
#include <cstdint>

#include "calivo/services/RegisterLink.h"

extern int32_t ModelCode;
extern int32_t Identified;
extern int32_t IdentifiedBefore;
extern unsigned char ControllerConnected;
extern int32_t FamilyNumber;
extern unsigned char DataReadBySetUp;
// The model code whose definitions the parameter table and the grids hold (0: none). Read Data
// never decodes into a table that was not loaded for the connected model.
extern int32_t LoadedModelCode;

bool IdentifyController();
bool CheckConnection();

// Puts the link and model state back to its start values (tests).
void ResetLinkState();
