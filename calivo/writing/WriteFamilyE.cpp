// The family E branch of Write Data: the lock, then input, unit, decimal point and the set-point
// limits one register each, then the fixed blocks of the model.
#include "calivo/Unit1.h"
#include "calivo/common/EditState.h"
#include "calivo/editing/Encoders.h"
#include "calivo/link/LinkState.h"
#include "calivo/services/FormGridAccess.h"
#include "calivo/writing/FamilyWrites.h"
#include "calivo/writing/WriteBranchSupport.h"
#include "calivo/writing/rules/FamilyEWritePlan.h"
#include "calivo/writing/rules/FamilyWritePlans.h"
#include "calivo/writing/rules/WriteLock.h"

namespace {

// The word of a family E register value. The 35-hundreds models show a raw 0x00FF of registers 19
// and 34 as -1, so -1 goes back there as 0x00FF; elsewhere a negative value is its two's complement.
std::uint16_t FamilyEWord(int reg, int value)
{
    if (value == -1 && (reg == 19 || reg == 34) && FamilyNumber == 35)
        return 0x00FF;
    return RegisterWordOf(value, "Register " + std::to_string(reg));
}

}  // namespace

void WriteFamilyE(WriteRun& run, int variantNumber)
{
    const bool perAddressRun = run.PerAddress();
    const FamilyEVariant variant = variantNumber == 2 ? FamilyEVariant::Second : FamilyEVariant::First;
    // The second variant and Write Multiple's run take no pending text of grid 20.
    ApplyPendingEditCommit(
        CommitPendingEditE(CurrentPendingEdit(), variant == FamilyEVariant::Second || perAddressRun));

    // The lock of the controller being written.
    const auto pass = ReadControllerRegisters(FamilyEPassRegister, 1);
    const auto lock = ReadControllerRegisters(FamilyELockRegister, 1);
    if (!pass || !lock) {
        run.FailureEnd(WriteTimeOutText);
        return;
    }
    switch (CheckWriteLock((*lock)[0], (*pass)[0])) {
    case WriteLockVerdict::Protected:
        run.FailureEnd(FamilyELockedText, "Warning", MB_OK, true);
        return;
    case WriteLockVerdict::HomePageOnly:
        run.FailureEnd(HomePageOnlyText, "Warning", MB_OK, true);
        return;
    case WriteLockVerdict::Open:
        break;
    }

    // Every value is encoded before the first request, so a cell that is not a number, or an
    // alarm delay out of range, stops the run with nothing written.
    const FormGridAccess grids;
    const std::vector<FamilyEStep> steps =
        LeaveOutReservedRows(FamilyEWriteSteps(variant, ModelCode, perAddressRun),
                             [&grids](int reg) { return FamilyERowShownReserved(grids, reg); });
    std::vector<std::vector<std::uint16_t>> words;
    for (const FamilyEStep& step : steps) {
        std::vector<std::uint16_t>& w = words.emplace_back();
        for (int reg = step.Start; reg < step.Start + step.Count; ++reg)
            w.push_back(FamilyEWord(reg, EncodeValueGrids16To20(reg)));
    }
    const std::string refusals = FamilyEAlarmDelayRefusals(steps, [](int reg) { return EncodeValueGrids16To20(reg); });
    if (!refusals.empty()) {
        run.FailureEnd(refusals, "Error", MB_ICONERROR, false);
        return;
    }

    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (!run.Step(steps[i].Start, words[i], steps[i].FailureText, WriteAttempts))
            return;
        if (steps[i].Single) {
            run.Advance();
        } else {
            Form1->Progress->Position = 0;
            RevalidateOnSelect = 0;
        }
    }
    run.SuccessEnd({" ", SuccessStyle::Revalidate::ClearFirst});
}
