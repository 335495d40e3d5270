#pragma once

// The writes of families A, B and D as plans: every request a write sends, with its register
// words, worked out from the VALUE cells of the family's grids and the parameter table before
// the first request goes out. A cell that does not convert, a value its register cannot carry or
// a lock value outside 0 to 255 refuses the whole write (EConvertError, EValueRangeError) with
// nothing sent, instead of failing half-way through.
//
// The register order comes from calivo/common/WritePlans.h, which the simulator shares.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "calivo/common/GridAccess.h"
#include "calivo/common/ParameterRecord.h"
#include "calivo/common/WritePlans.h"

// One write request: `Words` to the registers from `Start`.
struct PlannedWrite {
    int Start = 0;
    std::vector<std::uint16_t> Words;
};

// 16-bit two's complement of a value for a register: 0 to 65535 as it is, -32768 to -1 as
// 65536 + value (-1 is 0xFFFF). Anything else raises EValueRangeError naming `what`.
std::uint16_t RegisterWordOf(int value, const std::string& what);

// Families A and B ('A': grids 1 and 2, 'B': grids 4 and 5).
struct FamilyABPlan {
    std::int32_t InputDecimalCode = 0;
    std::int32_t DecimalPoint = 0;
    // A sensor input (type below 11): the block carries "0" and "28" for first-grid rows 8 and 9,
    // which the writer also puts into those cells.
    bool SensorInput = false;
    // LOCK as entered (first-grid row 4), 0 to 255, which register 3 receives last.
    int EnteredLock = 0;
    // The nine requests of FamilyABWriteOrder in order; request 8 (index 7) is the block.
    std::vector<PlannedWrite> Requests;
    // The per-address run of family A sends the block as two requests instead: registers 0 to 37
    // and 44 to 51 (registers 38 to 43, the communication settings, are left alone).
    PlannedWrite BlockHead;
    PlannedWrite BlockTail;
};

// The decimal index of the run: InputDecimalCode when it is 4, otherwise DecimalPoint.
FamilyABPlan PlanFamilyABWrite(char family, const GridAccess& grids, const ParameterImage& table);

// Family D. `variant` 1 (model codes 201-299, 3601-3699) or 2 (501-599).
struct FamilyDPlannedStep {
    FamilyDStepKind Kind = FamilyDStepKind::Always;
    PlannedWrite Write;       // the step's request; for a pair step the upper register
    PlannedWrite Fallback;    // pair step only: the lower register
};

struct FamilyDPlan {
    int Variant = 1;
    std::int32_t InputDecimalCode = 0;
    std::int32_t DecimalPoint = 0;
    int InputType = 0;
    // Register words 0 to 49 (variant 1) or 0 to 50 (variant 2); rows that no step writes and
    // RESERVED rows stay 0 (they are not converted, so their text never refuses a write).
    std::vector<std::uint16_t> Image;
    // The steps to send, in order; the linear-input step only when the input type is above 10.
    std::vector<FamilyDPlannedStep> Steps;
};

FamilyDPlan PlanFamilyDWrite(int variant, const GridAccess& grids, const ParameterImage& table);
