// The write of families A and B: LOCK (register 3) written with its entered value and cleared,
// the input type, unit, decimal point and set-point limits one by one, the block of registers 0
// to 51 with LOCK held at 0, and LOCK's entered value last.
#include "calivo/Unit1.h"
#include "calivo/common/FormatState.h"
#include "calivo/common/ParameterRecord.h"
#include "calivo/common/EditState.h"
#include "calivo/editing/Validation.h"
#include "calivo/editing/rules/Encoders.h"
#include "calivo/services/FormGridAccess.h"
#include "calivo/writing/FamilyWrites.h"
#include "calivo/writing/rules/FamilyWritePlans.h"

namespace {

// Once LOCK has been cleared, a failure would leave the controller unlocked (0 in register 3)
// where the user asked for a lock: its entered value goes back before the failure is reported.
void FailAfterUnlock(WriteRun& run, const FamilyABPlan& plan)
{
    run.TryStep(FamilyABLockRegister, {static_cast<std::uint16_t>(plan.EnteredLock)});
    run.FailureEnd(WriteTimeOutText);
}

} // namespace

void WriteFamilyAB(WriteRun& run, char family)
{
    TForm1* f = Form1;
    const int first = family == 'B' ? 4 : 1;
    run.SetProgress(5, 0);
    CommitPendingEditForWrite({first, first + 1});
    if (!(family == 'B' ? ValidateGrids4And5() : ValidateGrids1And2())) {
        run.RefusalEnd("");
        return;
    }

    FormGridAccess grids;
    FamilyABPlan plan;
    try {
        plan = PlanFamilyABWrite(family, grids, ParameterTable);
    } catch (const EConvertError& e) {
        // Nothing has been sent: the page is refused as the validator would refuse it.
        run.FailureEnd(e.what(), "Error", MB_ICONERROR, false, "");
        return;
    }
    InputDecimalCode = plan.InputDecimalCode;
    DecimalPoint = plan.DecimalPoint;

    const auto& requests = plan.Requests;
    for (int i = 0; i < 2; ++i)
        if (!run.Step(requests[static_cast<size_t>(i)].Start, requests[static_cast<size_t>(i)].Words)) return;
    for (int i = FamilyABFirstCountedRequest; i <= FamilyABLastCountedRequest; ++i) {
        if (!run.TryStep(requests[static_cast<size_t>(i)].Start, requests[static_cast<size_t>(i)].Words))
            return FailAfterUnlock(run, plan);
        run.Advance();
    }
    if (plan.SensorInput) {
        grids.SetValue(first, 8, "0");
        grids.SetValue(first, 9, "28");
    }

    // Family A's run for Write Multiple leaves the communication settings (registers 38 to 43)
    // of every address alone.
    std::vector<PlannedWrite> blocks = {requests[7]};
    if (family == 'A' && run.PerAddress()) blocks = {plan.BlockHead, plan.BlockTail};
    for (const PlannedWrite& b : blocks) {
        if (!run.TryStep(b.Start, b.Words)) return FailAfterUnlock(run, plan);
        f->Progress->Position = 0;
        RevalidateOnSelect = 0;
    }

    if (!run.Step(requests[8].Start, requests[8].Words)) return;
    f->Progress->Position = 0;
    run.SuccessEnd({" ", SuccessStyle::Revalidate::ClearFirst});
}
