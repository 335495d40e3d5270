// The family F branch of Write Data: one register per request, the S16sb mode step, the lock,
// the input type, unit and set-point limits first, the low/high pairs in the order the
// controller accepts, then every register the rules let through.
#include "calivo/Unit1.h"
#include "calivo/common/BlockReads.h"
#include "calivo/common/ParameterRecord.h"
#include "calivo/editing/Encoders.h"
#include "calivo/link/LinkState.h"
#include "calivo/services/FormGridAccess.h"
#include "calivo/writing/FamilyWrites.h"
#include "calivo/writing/WriteBranchSupport.h"
#include "calivo/writing/rules/FamilyFWritePlan.h"
#include "calivo/writing/rules/FamilyWritePlans.h"
#include "calivo/writing/rules/WriteLock.h"

namespace {

bool WriteOne(WriteRun& run, int reg, int value)
{
    return run.Step(reg, {RegisterWordOf(value, "Addr " + std::to_string(reg))}, FamilyFStepFailureText(reg),
                    WriteAttemptsFamilyF);
}

// Writes register 103 alone to enter or leave the S16sb mode.
void WriteS16sbMode(WriteRun& run, std::uint8_t newMode, const char* message)
{
    if (!WriteOne(run, FamilyFS16sbRegister, EncodeValueGrids22To27(FamilyFS16sbRegister)))
        return;
    S16sbMode = newMode;
    run.SuccessEnd({" ", SuccessStyle::Revalidate::Keep, message});
}

// The cells of the two output-fault values show "BPLS" for the break value.
void ShowBreakValues(GridAccess& grids)
{
    for (auto [grid, row] : {std::pair{22, 23}, {23, 4}})
        if (grids.Value(grid, row) == "-0.1")
            grids.SetValue(grid, row, "BPLS");
}

}  // namespace

void WriteFamilyF(WriteRun& run)
{
    const bool perAddressRun = run.PerAddress();
    run.SetProgress(FamilyFProgressMaximum, Form1->Progress->Position);
    ApplyPendingEditCommit(CommitPendingEditF(CurrentPendingEdit()));
    FormGridAccess grids;

    if (!perAddressRun) {
        switch (DecideS16sbStep(S16sbMode != 0, grids.Value(25, 23))) {
        case S16sbStep::EnterMode:
            WriteS16sbMode(run, 1, "Wrote S16sb Mode Sccessfully !");
            return;
        case S16sbStep::LeaveMode:
            WriteS16sbMode(run, 0, "Wrote S16sb Mode successfully !");
            return;
        case S16sbStep::RefuseInMode:
            // The message comes before the commands are back.
            Application->MessageBox("Can not write in S16b Mode", "Warning", MB_OK);
            run.RefusalEnd(" ");
            return;
        case S16sbStep::GoOn:
            break;
        }
    }

    // The lock and the present values of the pairs' high registers come from the controller
    // being written, not from the image of the last read (which may be another controller's).
    const auto limits = ReadControllerRegisters(12, 3);      // 12 to 14
    const auto upper = ReadControllerRegisters(126, 12);     // 126 to 137
    if (!limits || !upper) {
        run.FailureEnd(WriteTimeOutText);
        return;
    }
    const auto present = [&](int reg) -> int {
        if (reg >= 12 && reg <= 14)
            return (*limits)[static_cast<std::size_t>(reg - 12)];
        return (*upper)[static_cast<std::size_t>(reg - 126)];
    };
    switch (CheckWriteLock(present(FamilyFLockRegister), present(FamilyFPassRegister))) {
    case WriteLockVerdict::Protected:
        run.FailureEnd("Control protection.It can't write!", "Error", MB_ICONERROR, false);
        return;
    case WriteLockVerdict::HomePageOnly:
        run.FailureEnd("Home Page write only!", "Warning", MB_OK, true);
        return;
    case WriteLockVerdict::Open:
        break;
    }

    const FamilyFRuleContext context{[](int reg) { return EncodeValueGrids22To27(reg); }, &ParameterTable,
                                     FamilyNumber};
    const FamilyFWritePlan plan = PlanFamilyFWrite(context, present, perAddressRun);
    if (plan.RefusedRegister) {
        run.FailureEnd(FamilyFRuleRefusalText(*plan.RefusedRegister), "Warning", MB_OK, true);
        return;
    }

    ShowBreakValues(grids);
    for (const FamilyFWrite& w : plan.Writes) {
        if (!WriteOne(run, w.Register, w.Value))
            return;
        run.Advance();
    }

    if (!plan.OutOfRange.empty()) {
        run.FailureEnd(FamilyFOutOfRangeText(plan.OutOfRange), "Warning", MB_OK, true);
        return;
    }
    run.SuccessEnd({" ", SuccessStyle::Revalidate::Keep});
}
