#pragma once

// The state of register value formatting: the controller settings copied from the last decoded
// answer, which the formatting rules, the validators and the writers consult. Every item is a
// signed 32-bit integer, zero at program start and never reset by the program: the settings of
// the controller decoded last stay in force across device tabs and model families until the
// next decode (or write) of a family that sets them.

#include <cstdint>

// Three settings of the last family A or B answer.
struct DecodeSettingsABState {
    std::int32_t Reg14Low = 0;  // low byte of register 14
    std::int32_t Out2Low = 0;   // low byte of register 25, the OUT2 setting
    std::int32_t InptLow = 0;   // low byte of register 4, the input type
};

// The family C settings the decimal classes follow, in this order. The first eight are the low
// byte of their register, ModelRegister the whole word of register 140 (high byte first).
struct FamilyCSettingsState {
    std::int32_t In1Type = 0;      // IN1, register 35
    std::int32_t In2Type = 0;      // IN2, register 42
    std::int32_t PvMode = 0;       // PVMD, register 65
    std::int32_t AoFunction = 0;   // AOFN, register 32
    std::int32_t Dp1 = 0;          // DP1, register 37
    std::int32_t Dp2 = 0;          // DP2, register 44
    std::int32_t A1Function = 0;   // A1FN, register 57
    std::int32_t A2Function = 0;   // A2FN, register 60
    std::int32_t ModelRegister = 0;  // register 140
};

// Written by the family A and B decoders.
extern constinit DecodeSettingsABState DecodeSettingsAB;
// Decimal index for values that follow the input: 4 for a sensor input, else the DP setting.
extern constinit std::int32_t InputDecimalCode;
// The controller's DP setting.
extern constinit std::int32_t DecimalPoint;
extern constinit FamilyCSettingsState FamilyCSettings;
// 1 when the parameter classified last is to be shown rounded to a whole number.
extern constinit std::int32_t WholeNumberFlag;
// The DATE register value formatted last: year * 372 + (month - 1) * 31 + (day - 1).
extern constinit std::int32_t PackedDate;

// Sets all nine FamilyCSettings fields from RegisterImageC, as every decode of families C, E
// and F and the family C write do before they classify.
void RefreshFamilyCSettings();

// Puts the whole state back to its program-start values (all zero). For tests.
void ResetFormattingState();
