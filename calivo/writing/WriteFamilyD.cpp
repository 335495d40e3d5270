// The write of family D: the write key first, then the fixed list of registers and blocks of the
// model's variant; in the first variant the two limit pairs go upper register first and fall back
// to the lower one when the controller refuses the upper (a new high below the current low).
#include "calivo/Unit1.h"
#include "calivo/common/FormatState.h"
#include "calivo/common/ParameterRecord.h"
#include "calivo/editing/Validation.h"
#include "calivo/editing/rules/Encoders.h"
#include "calivo/services/FormGridAccess.h"
#include "calivo/writing/FamilyWrites.h"
#include "calivo/writing/rules/FamilyWritePlans.h"

namespace {

// The pair step: the upper register, or the lower one when the upper is refused; then the other
// of the two with two fresh tries. False when the run has ended with its failure end.
bool WritePair(WriteRun& run, const FamilyDPlannedStep& step)
{
    bool lowerFirst = false;
    if (!run.Send(step.Write.Start, step.Write.Words)) {
        lowerFirst = true;
        if (!run.Send(step.Fallback.Start, step.Fallback.Words)) {
            run.FailureEnd(WriteTimeOutText);
            return false;
        }
    }
    run.Advance();
    const PlannedWrite& second = lowerFirst ? step.Write : step.Fallback;
    if (!run.Step(second.Start, second.Words)) return false;
    run.Advance();
    return true;
}

} // namespace

void WriteFamilyD(WriteRun& run, int variant)
{
    CommitPendingEditForWrite({13, 14});
    if (!(variant == 2 ? ValidateGrids13And14High() : ValidateGrids13And14Low())) {
        run.RefusalEnd("");
        return;
    }

    FamilyDPlan plan;
    try {
        plan = PlanFamilyDWrite(variant, FormGridAccess{}, ParameterTable);
    } catch (const EConvertError& e) {
        run.FailureEnd(e.what(), "Error", MB_ICONERROR, false, "");
        return;
    }
    DecimalPoint = plan.DecimalPoint;
    InputDecimalCode = plan.InputDecimalCode;

    run.SetProgress(FamilyDProgressMax, 0);
    for (const FamilyDPlannedStep& step : plan.Steps) {
        if (step.Kind == FamilyDStepKind::PairUpperFirst) {
            if (!WritePair(run, step)) return;
            continue;
        }
        if (!run.Step(step.Write.Start, step.Write.Words)) return;
        if (step.Kind != FamilyDStepKind::KeyWord) run.Advance();
    }
    run.Advance();
    run.SuccessEnd({"", SuccessStyle::Revalidate::ClearBeforeMessage});
}
