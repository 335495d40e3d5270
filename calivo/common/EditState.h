#pragma once
// The edit state of the overlay editors and the shared validation flags.
#include <cstdint>

extern int32_t EditGrid;        // grid of the pending overlay edit, 0 for none
extern int32_t EditCol;
extern int32_t EditRow;
extern int32_t EditPageIndex;
extern int32_t RevalidateOnSelect;
extern int32_t OutOfRangeActive;

void ResetEditState();
