/*
 * Runs whole-page validation of model families A to D on the main window's grids. Each public
 * validator calls StartValidation, which zeroes OutOfRangeActive and every family's flags. It then
 * hands the verdict of its ValidationCore check to Conclude. Conclude first writes the flags,
 * which raises OutOfRangeActive, and then picks one outcome: a refusal, an enabled Timer1 (the
 * blink), or a pass.
 */
#include "calivo/editing/Validation.h"

#include "calivo/Unit1.h"
#include "calivo/common/EditState.h"
#include "calivo/common/ModelState.h"
#include "calivo/editing/rules/ValidationCore.h"
#include "calivo/services/FormGridAccess.h"
#include "calivo/services/RegisterLink.h"

#include <algorithm>
#include <cstddef>

constinit RangeFlagArrays RangeFlags;

namespace {

template <std::size_t N>
void SetFlags(std::array<std::uint8_t, N>& flags, const std::vector<int>& records)
{
    // Record 0 and records at or past N are skipped without raising OutOfRangeActive. For FamilyA
    // (N 53), record 53 is dropped.
    for (int record : records) {
        if (record > 0 && static_cast<std::size_t>(record) < N) {
            flags[static_cast<std::size_t>(record)] = 1;
            OutOfRangeActive = 1;
        }
    }
}

void StartValidation(bool hideLabel)
{
    // Zeroing first means only this run's flags can enable Timer1. Clearing every family also ends
    // the blink of other families' rows.
    OutOfRangeActive = 0;
    ClearRangeFlags();
    if (hideLabel)
        Form1->OutOfRangeLabel->Visible = false;
}

// The end every validator shares: the verdict's flags, then its refusal, its blink or its pass.
template <std::size_t N>
bool Conclude(const PageVerdict& verdict, std::array<std::uint8_t, N>& flags)
{
    SetFlags(flags, verdict.Flagged);
    // A refusal returns before Timer1 is touched, though the rows flagged above stay set.
    if (verdict.Refused) {
        MessageBox(nullptr, verdict.Refused->Text, verdict.Refused->Caption, MB_OK | MB_ICONERROR);
        return false;
    }
    if (OutOfRangeActive == 1) {
        Form1->Timer1->Enabled = true;
        return false;
    }
    // Only a page without findings ends revalidation on cell selection.
    RevalidateOnSelect = 0;
    Form1->Timer1->Enabled = false;
    Delay(50);
    Form1->OutOfRangeLabel->Visible = false;
    Form1->OutOfRangeLabel->Caption = " ";
    return true;
}

bool ValidateFamilyD()
{
    StartValidation(true);
    FormGridAccess page;
    return Conclude(CheckPageGrids13And14(page), RangeFlags.FamilyD);
}

}  // namespace

void ClearRangeFlags()
{
    RangeFlags.FamilyA.fill(0);
    RangeFlags.FamilyB.fill(0);
    RangeFlags.FamilyC.fill(0);
    RangeFlags.FamilyD.fill(0);
}

bool ValidateGrids1And2()
{
    StartValidation(true);
    FormGridAccess page;
    return Conclude(CheckPageGrids1And2(page), RangeFlags.FamilyA);
}

bool ValidateGrids4And5()
{
    StartValidation(true);
    FormGridAccess page;
    return Conclude(CheckPageGrids4And5(page), RangeFlags.FamilyB);
}

bool ValidateGrids7To9()
{
    // Family C leaves the label as it is: the blink hides it on its next tick.
    StartValidation(false);
    FormGridAccess page;
    return Conclude(CheckPageGrids7To9(page, ModelCode), RangeFlags.FamilyC);
}

bool ValidateGrids13And14Low()
{
    return ValidateFamilyD();
}

bool ValidateGrids13And14High()
{
    return ValidateFamilyD();
}

void RevalidateOnCellSelect(int grid)
{
    if (RevalidateOnSelect != 1)
        return;
    switch (grid) {
    case 1: case 2: ValidateGrids1And2(); break;
    case 5: ValidateGrids4And5(); break;
    case 7: case 8: case 9: ValidateGrids7To9(); break;
    case 13: case 14:
        // ModelCode 500 takes Low. Both variants run the same ValidateFamilyD.
        if (ModelCode <= 500)
            ValidateGrids13And14Low();
        else
            ValidateGrids13And14High();
        break;
    default: break;
    }
}
