/*
 * Defines the formatting state, all zero at program start. RefreshFamilyCSettings copies nine
 * settings out of RegisterImageC, reading whatever that image holds at the time of the call.
 * ResetFormattingState zeroes every item, including the two structs.
 */
#include "calivo/common/FormatState.h"

#include "calivo/common/RegisterImages.h"

constinit DecodeSettingsABState DecodeSettingsAB{};
constinit std::int32_t InputDecimalCode = 0;
constinit std::int32_t DecimalPoint = 0;
constinit FamilyCSettingsState FamilyCSettings{};
constinit std::int32_t WholeNumberFlag = 0;
constinit std::int32_t PackedDate = 0;

void RefreshFamilyCSettings()
{
    FamilyCSettings.In1Type = RegisterLowByte(RegisterImageC, 35);
    FamilyCSettings.In2Type = RegisterLowByte(RegisterImageC, 42);
    FamilyCSettings.PvMode = RegisterLowByte(RegisterImageC, 65);
    FamilyCSettings.AoFunction = RegisterLowByte(RegisterImageC, 32);
    FamilyCSettings.Dp1 = RegisterLowByte(RegisterImageC, 37);
    FamilyCSettings.Dp2 = RegisterLowByte(RegisterImageC, 44);
    FamilyCSettings.A1Function = RegisterLowByte(RegisterImageC, 57);
    FamilyCSettings.A2Function = RegisterLowByte(RegisterImageC, 60);
    FamilyCSettings.ModelRegister = RegisterWord(RegisterImageC, 140);
}

void ResetFormattingState()
{
    // Empty braces value-initialise the struct, zeroing each field just as its default member
    // initialisers do.
    DecodeSettingsAB = {};
    InputDecimalCode = 0;
    DecimalPoint = 0;
    FamilyCSettings = {};
    WholeNumberFlag = 0;
    PackedDate = 0;
}
