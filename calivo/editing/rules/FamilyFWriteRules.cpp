/*
 * Judges family F register writes: whether a register applies to the current model and settings at
 * all (IsParameterWritable), whether a value passes (CheckParameterRule), and whether a value lies
 * within the selected sensor's span (CheckSensorRange). CheckParameterRule first drops registers
 * with no record, reserved or read-only ones, then checks the record's range and the register word
 * bound, then the controller's own per-register rule in ControllerRefuses. Every rule reads the
 * other registers' current values through the context's ValueOf and never changes them. Records
 * are found in the context's table at register + 1.
 */
#include "calivo/editing/rules/FamilyFWriteRules.h"

#include <array>
#include <cstddef>
#include <initializer_list>

namespace {

// Times (alarm delays, soft-start time) are held in seconds; the longest one shown is 99.59.
constexpr int LongestTimeSeconds = 99 * 60 + 59;

// A register holding 19999 plus the value in tenths.
constexpr int RegisterOffset = 19999;

// Columns are low and high in °C, then low and high in °F, indexed by the input type held in
// register 8. K, for example, is −200 to 1370 °C and −328 to 2498 °F.
constexpr std::array<SensorRange, SensorInputTypeCount> SensorRanges = {{
    {-120, 1000, -184, 1832},    // 0 J_TC
    {-200, 1370, -328, 2498},    // 1 K_TC
    {-250, 400, -418, 752},      // 2 T_TC
    {-100, 900, -148, 1652},     // 3 E_TC
    {0, 1820, 32, 3308},         // 4 B_TC
    {0, 1767.8, 32, 3214},       // 5 R_TC
    {0, 1767.8, 32, 3214},       // 6 S_TC
    {-250, 1300, -418, 2372},    // 7 N_TC
    {-200, 900, -328, 1652},     // 8 L_TC
    {-200, 600, -328, 1112},     // 9 U_TC
    {0, 1395, 32, 2543},         // 10 P_TC
    {0, 2300, 32, 4172},         // 11 C_TC
    {0, 2300, 32, 4172},         // 12 D_TC
    {-200, 850, -328, 1562},     // 13 PTDN
    {-200, 600, -328, 1112},     // 14 PTJS
}};

bool In(int x, std::initializer_list<int> set)
{
    for (int s : set)
        if (x == s)
            return true;
    return false;
}

// Both bounds are inclusive.
bool Between(int x, int low, int high) { return x >= low && x <= high; }

// The family numbers with four alarms (M) and those plus the two-alarm program models (N).
bool InM(int fn) { return In(fn, {42, 44, 82, 83, 84, 85}); }
bool InN(int fn) { return InM(fn) || In(fn, {72, 73}); }

// Table entry 0 is not a register, so register 0 is entry 1. The result is null when there is no
// table or reg lies outside 0 to FamilyFRegisterCount − 1.
const ParameterRecord* RecordOf(const FamilyFRuleContext& c, int reg)
{
    if (!c.Table || reg < 0 || reg >= FamilyFRegisterCount)
        return nullptr;
    return &(*c.Table)[static_cast<std::size_t>(reg) + 1];
}

// A register that carries no parameter, or one the user may not change.
bool NotAParameterToWrite(const FamilyFRuleContext& c, int reg)
{
    const ParameterRecord* record = RecordOf(c, reg);
    return !record || record->IsReserved() || record->IsReadOnly();
}

// The controller's own rule of register `reg` for the value v; true when it refuses v.
bool ControllerRefuses(const FamilyFRuleContext& c, int reg, int v)
{
    // E(n) reads register n's current value, so paired registers are checked against each other.
    // For example, register 11 at 100 with register 12 at 100 is refused because the gap must be
    // at least 1.
    const auto E = [&](int n) { return c.ValueOf(n); };
    bool refused = false;

    // The first branch whose register matches decides. A register with no branch passes this part
    // and can still be refused by the second rules below.
    if (Between(reg, 0, 6))
        refused = v < E(13) || v > E(14);
    else if (reg == 7)
        refused = v < RegisterOffset || v > 65534;
    else if (reg == 10)
        refused = v > 1 && E(8) < 15;
    else if (reg == 11 || reg == 136)
        refused = v < 0 || v > LargestRegisterWord || E(reg + 1) - v < 1;
    else if (reg == 12 || reg == 137)
        refused = v < 0 || v > LargestRegisterWord || v - E(reg - 1) < 1;
    else if (reg == 13)
        refused = E(14) < v;
    else if (reg == 14)
        refused = v < E(13);
    else if (reg == 17 || reg == 27)
        refused = v > (E(9) == 0 ? 5000 : 9000);
    else if (reg == 18 || reg == 19)
        refused = v > 3600;
    else if (reg == 22 || reg == 30)
        refused = v < RegisterOffset - 1 || v > 20999;
    else if (In(reg, {23, 36, 43, 50, 57}))
        refused = E(9) == 0 ? (v > 500 || v < 1) : (v > 900 || v < 2);
    else if (reg == 24 || reg == 31)
        refused = v > 900 || v < 1;
    else if (reg == 25)
        refused = v > 1000 || v < 0;
    else if (reg == 32)
        refused = v > 300 || v < 50;
    else if (reg == 33)
        refused = v < 19639 || v > 20359;
    else if (In(reg, {38, 39, 45, 46, 52, 53, 59, 60}))
        refused = v < 0 || v > LargestRegisterWord;
    else if (reg == 91 || reg == 93)
        refused = v < 0 || v > 50 || E(reg + 1) < v;
    else if (reg == 92 || reg == 94)
        refused = v < E(reg - 1) || v > 100;
    else if (reg == 109)
        refused = v < 0 || v > 255;
    else if (reg == 114 || reg == 115)
        refused = true;  // current readings: the controller never takes them
    else if (reg == 117 || reg == 121)
        refused = v > 500 || v < 1;
    else if (In(reg, {118, 119, 122, 123}))
        refused = v > 1200 || v < 0;
    else if (reg == 125)
        refused = E(126) < v;
    else if (reg == 126)
        refused = v < E(125);
    else if (reg == 132 || reg == 133)
        refused = v > 9999 || v < 0;
    else if (reg == 134 || reg == 135)
        refused = v < -RegisterOffset || v > 45536;
    else if (reg == 152)
        refused = v < E(91) || v > E(92);
    else if (reg == 153)
        refused = v < E(93) || v > E(94);

    // Registers with a second rule.
    if (!refused && (Between(reg, 147, 151) || reg == 155))
        refused = v < 0 || v > LongestTimeSeconds;
    // Register 155 is bounded both by the longest time and by the largest register word.
    if (!refused && (reg == 154 || reg == 155))
        refused = v < 0 || v > LargestRegisterWord;
    return refused;
}

// Registers 114 and 118 (heater break of loop 1) and 122 share this condition.
bool Loop1Condition(int fn, int e103, int e104)
{
    // Family numbers in N test register 104 for 1 or 2, family 62 tests it for 3, and every other
    // family tests register 103 for 3.
    if (InN(fn))
        return Between(e104, 1, 2);
    if (fn == 62)
        return e104 == 3;
    return e103 == 3;
}

// Registers 115, 119 and 123 (heater break of loop 2).
bool Loop2Condition(int fn, int e104)
{
    // Family 22 never has the loop 2 heater-break registers.
    if (InN(fn))
        return e104 == 2;
    if (fn == 62)
        return Between(e104, 2, 3);
    if (fn == 22)
        return false;
    return e104 == 8;
}

// Registers 116 and 120 (the heater-break and short enables).
bool HeaterEnableCondition(int fn, int e103, int e104)
{
    if (InN(fn))
        return Between(e104, 1, 2);
    if (fn == 62)
        return Between(e104, 2, 3);
    if (fn == 22)
        return e103 == 3;
    return e103 == 3 || e104 == 8;
}

}  // namespace

// at() throws std::out_of_range for a type outside the table. CheckSensorRange checks the type
// before calling it.
const SensorRange& SensorRangeOf(int inputType)
{
    return SensorRanges.at(static_cast<std::size_t>(inputType));
}

bool CheckParameterRule(const FamilyFRuleContext& c, int reg, int value)
{
    // Only the sign of `value` is tested. The checks below read the register's value through
    // c.ValueOf(reg).
    if (value < 0)
        return false;
    if (NotAParameterToWrite(c, reg))
        return false;

    // Safe to dereference: NotAParameterToWrite has already returned for a null record.
    const ParameterRecord& record = *RecordOf(c, reg);
    const int v = c.ValueOf(reg);
    // The record's range: a register whose range starts above zero is refused outright (no
    // family F record has one), and the value must lie within the range and within a register.
    if (v + record.RangeLow > v || v + record.RangeLow > record.RangeHigh)
        return false;
    if (v > LargestRegisterWord)
        return false;

    // The result is the inverse of the controller's rule.
    return !ControllerRefuses(c, reg, v);
}

bool IsParameterWritable(const FamilyFRuleContext& c, int reg)
{
    if (NotAParameterToWrite(c, reg))
        return false;

    // `fn` is the family number, used by the InM and InN model groups and by the single family
    // numbers tested below.
    const int fn = c.FamilyNumber;
    const auto E = [&](int n) { return c.ValueOf(n); };
    const bool fn22or23 = fn == 22 || fn == 23;

    // The alarm 4 block (54 to 60) exists only with the third option slot set for it.
    const auto alarm4Slot = [&] {
        if (In(fn, {22, 23, 62}))
            return false;
        return fn == 72 ? E(105) == 6 : E(105) > 5;
    };

    // Registers with no case, including any valid register not named here, are writable once they
    // pass NotAParameterToWrite.
    switch (reg) {
    case 1:
        return E(141) == 1;
    case 2:
        if (fn == 62 || fn == 23)
            return true;
        if (fn == 22)
            return false;
        return E(142) == 1;
    case 3: case 4: case 5: case 6:
        if (In(fn, {22, 23, 62, 72}))
            return false;
        // Registers 3 to 6 are enabled by registers 143 to 146 holding 1.
        return E(reg + 140) == 1;
    case 7:
        if (fn == 62)
            return E(34) == 1 || E(41) == 1 || (E(105) == 6 && E(48) == 1);
        if (fn22or23)
            return true;
        if (fn == 72 || fn == 73)
            return E(34) == 1 || E(41) == 1 || E(48) == 1 || (E(105) == 6 && E(55) == 1);
        if (InM(fn))
            return E(34) == 1 || E(41) == 1 || E(48) == 1 || E(55) == 1;
        return true;
    case 11: case 12:
        // Registers 11 and 12 apply only to input types 15 and up, the same threshold
        // ControllerRefuses uses for register 10.
        return E(8) > 14;
    case 18: case 19: case 24:
        return E(17) > 0;
    case 23:
        return E(17) == 0;
    case 25:
        return E(17) > 0 && E(18) == 0;
    case 27:
        return E(26) > 0;
    case 29: case 30:
        return E(28) > 0;
    case 31: case 32: case 33:
        return E(28) == 1;
    case 34:
        return E(28) > 1;
    case 35:
        return E(28) > 1 && Between(E(34), 1, 16);
    case 36: case 39:
        return E(28) > 1 && Between(E(34), 2, 14);
    case 37:
        return E(28) > 1 && Between(E(34), 1, 14);
    case 38:
        return E(28) > 1 && Between(E(34), 6, 14);
    case 40: case 41:
        // For families 22 and 23 this needs register 104 at 6; every other family always has it.
        return fn22or23 ? E(104) == 6 : true;
    case 42:
        return Between(E(41), 2, 16) && (!fn22or23 || E(104) == 6);
    case 43: case 46:
        return Between(E(41), 2, 14) && (!fn22or23 || E(104) == 6);
    case 44: case 45:
        return Between(E(41), 1, 14) && (!fn22or23 || E(104) == 6);
    case 47: case 48:
        if (fn22or23)
            return false;
        return fn == 62 ? E(105) == 6 : true;
    case 49:
        if (fn22or23)
            return false;
        if (fn == 62)
            return E(105) == 6 || Between(E(48), 2, 16);
        return Between(E(48), 2, 16);
    case 50: case 51: case 52: case 53:
        if (fn22or23)
            return false;
        if (fn == 62)
            return E(105) == 6 || Between(E(48), 1, 14);
        return Between(E(48), 1, 14);
    case 54: case 55:
        return alarm4Slot();
    case 56:
        return alarm4Slot() && E(55) >= 2;
    case 57: case 60:
        return alarm4Slot() && Between(E(55), 2, 14);
    case 58:
        return alarm4Slot() && Between(E(55), 1, 14);
    case 59:
        return alarm4Slot() && Between(E(55), 6, 14);
    case 87: case 88: case 89: case 90:
        if (In(fn, {22, 23, 62}))
            return false;
        // Any nonzero value among registers 103, 104 and 105 enables these registers.
        return E(103) != 0 || E(104) != 0 || E(105) != 0;
    case 91: case 92:
        return E(103) != 0;
    case 93: case 94:
        return E(28) == 1;
    case 106: case 107: case 108:
        if (InM(fn))
            return E(105) != 0;
        if (In(fn, {62, 72, 73}))
            return Between(E(105), 1, 5);
        return E(104) > 0 && E(105) < 6;
    case 109: case 110: case 111: case 112: case 113:
        return E(103) == 1;
    case 114:
        return Loop1Condition(fn, E(103), E(104));
    case 115:
        return Loop2Condition(fn, E(104));
    case 116: case 120:
        return HeaterEnableCondition(fn, E(103), E(104));
    case 117:
        return E(116) == 1;
    case 118:
        return E(116) == 1 && Loop1Condition(fn, E(103), E(104));
    case 119:
        return E(116) == 1 && Loop2Condition(fn, E(104));
    case 121:
        return E(120) == 1;
    case 122:
        return E(120) == 1 && Loop1Condition(fn, E(103), E(104));
    case 123:
        return E(120) == 1 && Loop2Condition(fn, E(104));
    case 124: case 125: case 126:
        // Only the N models have registers 124 to 126; for every other family number they are
        // closed.
        if (InN(fn))
            return E(103) != 0 || E(104) != 0 || E(105) != 0;
        return false;
    case 141:
        if (InN(fn))
            return true;
        if (fn == 62)
            return Between(E(104), 1, 2);
        return E(103) == 2;
    case 142:
        if (InN(fn))
            return true;
        if (fn == 62)
            return E(104) == 1;
        if (fn == 23)
            return E(104) == 7;
        return false;
    case 143: case 144: case 145: case 146:
        return InM(fn);
    case 147:
        return E(28) == 2 || E(28) == 3;
    case 148:
        return fn22or23 ? E(104) == 6 : true;
    case 149:
        return fn == 62 ? E(105) == 6 : true;
    case 150:
        if (InM(fn))
            return Between(E(105), 6, 10);
        if (fn == 72 || fn == 73)
            return E(105) == 6;
        return false;
    // Registers 152 to 155 are open only while register 151 is nonzero.
    case 152: case 153: case 154: case 155:
        return E(151) != 0;
    default:
        return true;
    }
}

bool CheckSensorRange(const FamilyFRuleContext& c, int value)
{
    const int inputType = c.ValueOf(8);
    if (inputType < 0)
        return false;
    // Types at or beyond the sensor count are linear and always pass. A negative type always
    // fails.
    if (inputType >= SensorInputTypeCount)
        return true;  // a linear input: no sensor limits
    const SensorRange& range = SensorRangeOf(inputType);
    double low = 0;
    double high = 0;
    // Limits are held in tenths of a degree above 19999, as the sensor inputs' values are.
    switch (c.ValueOf(9)) {
    case 0:
        // Limits are in tenths above 19999. For K in °C that gives −200 × 10 + 19999 = 17999 up to
        // 1370 × 10 + 19999 = 33699.
        low = range.LowC * 10 + RegisterOffset;
        high = range.HighC * 10 + RegisterOffset;
        break;
    case 1:
        low = range.LowF * 10 + RegisterOffset;
        high = range.HighF * 10 + RegisterOffset;
        break;
    // A unit register value other than 0 or 1 fails every value.
    default:
        return false;
    }
    // The casts truncate toward zero, then both bounds are inclusive.
    return static_cast<int>(low) <= value && value <= static_cast<int>(high);
}
