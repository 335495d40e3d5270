#pragma once
// What the family E write sends, as data. Input, unit, decimal point and the set-point limits
// go first, one register per request, so the controller judges the blocks with the new
// settings; then fixed blocks, some by model code. Values come from the family E encoder.
#include <functional>
#include <string>
#include <vector>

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

// The steps of a family E write, in order.
std::vector<FamilyEStep> FamilyEWriteSteps(FamilyEVariant variant, int modelCode, bool perAddressRun);

// The alarm delays (A1DL to A3DL, registers 124 to 126): hours and minutes as HHMM, at most 9959.
inline constexpr int LongestAlarmDelay = 9959;

// The messages of the alarm delays among the steps' registers whose values lie outside 0 to
// 9959 ("A2DL Value out of range"), one a line; empty when all are in range. Such a value is
// refused: nothing of the run is written.
std::string FamilyEAlarmDelayRefusals(const std::vector<FamilyEStep>& steps,
                                      const std::function<int(int reg)>& valueOf);

inline constexpr const char* FamilyELockedText = "Rumvel/Sivlan can not write!";
inline constexpr const char* HomePageOnlyText = "Home Page write only!";
