#pragma once
// What the family F write sends, as data: the S16sb mode step, the lock and the register
// writes in their order. Family F writes one register per request. Low/high pairs go in the
// order the controller accepts: when the new low value lies above the controller's present high
// value, the high register goes first, in the first writes and in the final pass alike.
//
// The plan is made whole before the first request, from the grids (through the rules' E(n)) and
// from the registers just read from the controller being written, so a cell that is not a
// number stops the run before anything is written.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calivo/editing/rules/FamilyFWriteRules.h"

// Registers of the family F write besides the parameters' own meaning.
inline constexpr int FamilyFInputTypeRegister = 8;
inline constexpr int FamilyFUnitRegister = 9;
inline constexpr int FamilyFS16sbRegister = 103;   // OFS1; the value 2 is the S16sb mode
inline constexpr int FamilyFPassRegister = 132;
inline constexpr int FamilyFLockRegister = 133;
inline constexpr int FamilyFProgressMaximum = 138;

// What the S16sb step does, from the mode the controller is in and the text of register 103.
enum class S16sbStep {
    GoOn,          // not in the mode and not asked for it: the ordinary write follows
    EnterMode,     // write register 103 alone; the controller enters the mode
    LeaveMode,     // write register 103 alone; the controller leaves the mode
    RefuseInMode,  // in the mode and register 103 still asks for it: nothing can be written
};
S16sbStep DecideS16sbStep(bool inS16sbMode, const std::string& modeText);

// One request of the family F write: register and value.
struct FamilyFWrite {
    int Register = 0;
    int Value = 0;
    bool operator==(const FamilyFWrite&) const = default;
};

struct FamilyFWritePlan {
    // Register 8, 9, 13 or 14 whose value its rule refused: nothing is written.
    std::optional<int> RefusedRegister;
    // The requests in order.
    std::vector<FamilyFWrite> Writes;
    // Registers to be written whose values their rules refuse: not written, reported at the end.
    std::vector<int> OutOfRange;
};

// The controller's present values of the high registers that order the pairs (12, 14, 126, 137).
using PresentValueSource = std::function<int(int reg)>;
inline constexpr int FamilyFPairHighRegisters[] = {12, 14, 126, 137};

// The plan of one family F write. `perAddressRun` (Write Multiple) never writes registers 109 to
// 113, the controller's own link settings.
FamilyFWritePlan PlanFamilyFWrite(const FamilyFRuleContext& context, const PresentValueSource& presentValueOf,
                                  bool perAddressRun);

// Messages of the family F write.
std::string FamilyFStepFailureText(int reg);     // "Addr 12 value incorrect."
std::string FamilyFRuleRefusalText(int reg);     // "Addr 8 Value Incorrect."
// One message for every register that was not written because its value is out of range.
std::string FamilyFOutOfRangeText(const std::vector<int>& registers);
