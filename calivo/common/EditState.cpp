/*
 * Defines the edit state globals; ResetEditState restores their start values, EditGrid 3 and every
 * other item 0.
 */
#include "calivo/common/EditState.h"

int32_t EditGrid = 3;
int32_t EditCol = 0;
int32_t EditRow = 0;
int32_t EditPageIndex = 0;
int32_t EditEditor = 0;
int32_t RevalidateOnSelect = 0;
int32_t OutOfRangeActive = 0;

void ResetEditState()
{
    EditGrid = 3;
    EditCol = EditRow = EditPageIndex = 0;
    EditEditor = 0;
    RevalidateOnSelect = 0;
    OutOfRangeActive = 0;
}
