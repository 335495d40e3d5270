#pragma once
// The model set-up: fits the main window to the identified model (family, default definitions,
// grids, tab caption) and reads its parameters.
#include <cstdint>
#include <string>

void SetUpModel();
void ClearParameterGrids();
void PlaceGridsForFamily(int32_t familyNumber);
// Loads a default parameter file beside the program into the parameter table and writes the
// family's grid headers, addresses and names. False when the file is missing or incomplete; the
// table and the grids are then left as they were.
bool LoadParameterFile(const std::string& fileName);
