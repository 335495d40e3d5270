// The family E branch of Write Data: the lock, then input, unit, decimal point and the set-point
// limits one register each, then the fixed blocks of the model.
#include "calivo/Unit1.h"
#include "calivo/editing/EditState.h"
#include "calivo/editing/Encoders.h"
#include "calivo/link/LinkState.h"
#include "calivo/writing/WriteBranchSupport.h"
#include "calivo/writing/WriteBranchesCEF.h"
#include "calivo/writing/WriteRunStandIn.h"
#include "calivo/writing/rules/FamilyEWritePlan.h"
#include "calivo/writing/rules/WriteLock.h"

namespace {

constexpr int FamilyEAttempts = 3;

}  // namespace

void WriteFamilyE(bool perAddressRun)
{
    const FamilyEVariant variant = FamilyEVariantOf(ModelCode, perAddressRun);
    ApplyPendingEditCommit(CommitPendingEditE(CurrentPendingEdit(), variant == FamilyEVariant::Second));

    // The lock of the controller being written.
    const auto pass = ReadControllerRegisters(FamilyEPassRegister, 1);
    const auto lock = ReadControllerRegisters(FamilyELockRegister, 1);
    if (!pass || !lock) {
        WriteFailureEnd("TimeOut Error, Please retry again.", "Error", MB_ICONERROR, false);
        return;
    }
    switch (CheckWriteLock((*lock)[0], (*pass)[0])) {
    case WriteLockVerdict::Protected:
        WriteFailureEnd(FamilyELockedText, "Warning", MB_OK, true);
        return;
    case WriteLockVerdict::HomePageOnly:
        WriteFailureEnd(HomePageOnlyText, "Warning", MB_OK, true);
        return;
    case WriteLockVerdict::Open:
        break;
    }

    // Every value is encoded before the first request, so a cell that is not a number, or an
    // alarm delay out of range, stops the run with nothing written.
    const std::vector<FamilyEStep> steps = FamilyEWriteSteps(variant, ModelCode, perAddressRun);
    std::vector<std::vector<std::uint16_t>> words;
    for (const FamilyEStep& step : steps) {
        std::vector<std::uint16_t>& w = words.emplace_back();
        for (int reg = step.Start; reg < step.Start + step.Count; ++reg)
            w.push_back(WordOfValue(EncodeValueGrids16To20(reg)));
    }
    const std::string refusals = FamilyEAlarmDelayRefusals(steps, [](int reg) { return EncodeValueGrids16To20(reg); });
    if (!refusals.empty()) {
        WriteFailureEnd(refusals, "Error", MB_ICONERROR, false);
        return;
    }

    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (!WriteStep(steps[i].Start, words[i], FamilyEAttempts, steps[i].FailureText))
            return;
        if (steps[i].Single) {
            Form1->Progress->Position = Form1->Progress->Position + 1;
        } else {
            Form1->Progress->Position = 0;
            RevalidateOnSelect = 0;
        }
    }
    WriteSuccessEnd("Wrote successfully !");
}
