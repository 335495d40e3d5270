#pragma once
// What the family E write sends, as data. Input, unit, decimal point and the set-point limits
// go first, one register per request, so the controller judges the blocks with the new
// settings; then fixed blocks, some by model code. Values come from the family E encoder.
#include <functional>
#include <string>
#include <vector>

#include "calivo/common/GridAccess.h"

enum class FamilyEVariant {
    None,
    First,   // model codes 3500 to 3599 and 3700 to 3799
    Second,  // model codes 3800 to 3899
};

// The variant that Write Data takes for a model code. The per-address run of Write Multiple
// takes only 3700 to 3799 as the first variant.
FamilyEVariant FamilyEVariantOf(int modelCode, bool perAddressRun);

// The lock and pass registers of family E.
inline constexpr int FamilyELockRegister = 78;
inline constexpr int FamilyEPassRegister = 4;

// One request: `Count` registers from `Start`; a single register or a block.
struct FamilyEStep {
    int Start = 0;
    int Count = 0;
    bool Single = false;
    // The message when the step fails twice (title "Error").
    std::string FailureText;
    bool operator==(const FamilyEStep&) const = default;
};

// The steps of a family E write, in order, as the model code lays them out.
std::vector<FamilyEStep> FamilyEWriteSteps(FamilyEVariant variant, int modelCode, bool perAddressRun);

// Whether the page shows register `reg` as reserved: the NAME cell of its row (grid 16 + reg / 27,
// row reg % 27 + 1) reads "RESVD".
bool FamilyERowShownReserved(const GridAccess& grids, int reg);

// The steps without the registers whose rows the page shows as reserved. A page opened from a
// file has the file's rows under the model its PROG record names, and the two need not agree
// (a 3715's rows under PROG 37.50): a reserved row carries no parameter of the page, so what
// its VALUE cell holds must not reach the controller, where that register may be a parameter of
// the controller's own model (a 3740's A1DL). A block is cut around such registers into the runs
// left; a step left with none goes.
std::vector<FamilyEStep> LeaveOutReservedRows(const std::vector<FamilyEStep>& steps,
                                              const std::function<bool(int reg)>& shownReserved);

// The alarm delays (A1DL to A3DL, registers 124 to 126): hours and minutes as HHMM, at most 9959.
inline constexpr int LongestAlarmDelay = 9959;

// The messages of the alarm delays among the steps' registers whose values lie outside 0 to
// 9959 ("A2DL Value out of range"), one a line; empty when all are in range. Such a value is
// refused: nothing of the run is written.
std::string FamilyEAlarmDelayRefusals(const std::vector<FamilyEStep>& steps,
                                      const std::function<int(int reg)>& valueOf);

inline constexpr const char* FamilyELockedText = "Rumvel/Sivlan can not write!";
inline constexpr const char* HomePageOnlyText = "Home Page write only!";
