// The family C branch of Write Data: the pages validated, every value scaled by its decimals
// and offset by its record's RangeLow, a fixed order of blocks and single registers, and after
// the write the controller's device error.
#include "calivo/Unit1.h"
#include "calivo/common/FormatState.h"
#include "calivo/common/ParameterRecord.h"
#include "calivo/common/RegisterFormat.h"
#include "calivo/common/EditState.h"
#include "calivo/editing/Validation.h"
#include "calivo/link/LinkState.h"
#include "calivo/services/FormGridAccess.h"
#include "calivo/services/RegisterLink.h"
#include "calivo/writing/FamilyWrites.h"
#include "calivo/writing/WriteBranchSupport.h"
#include "calivo/writing/rules/FamilyCWritePlan.h"

namespace {


// Reads the device error of the controller at `slave` and shows the remedy's document for the
// errors that have one. It follows the end of the run, whose wait may have let a tab change in.
void ShowDeviceError(int slave)
{
    const BlockAnswer answer = ReadBlock(slave, FamilyCDeviceErrorRegister, 1);
    CopyResponseBytes(answer);
    if (!answer.Complete)
        return;
    if (const auto message = FamilyCDeviceErrorMessage(ResponseBuffer[1]))
        MessageBox(nullptr, message->Text, message->Title, MB_ICONERROR);
}

}  // namespace

void WriteFamilyC(WriteRun& run)
{
    run.SetProgress(FamilyCProgressMaximum, 0);
    ApplyPendingEditCommit(CommitPendingEditC(CurrentPendingEdit()));

    // All nine from the last block read, the model register included: ModelCode may be an opened
    // file's, and Write Multiple's run writes other addresses from the same image.
    RefreshFamilyCSettings();
    if (!ValidateGrids7To9()) {
        run.RefusalEnd("");
        return;
    }

    FormGridAccess grids;
    const auto entries = EncodeFamilyCEntries([&](int grid, int row) { return grids.Value(grid, row); },
                                              ParameterTable, [](int record) { return DecimalClassOfParameter(record); });
    run.Advance(FamilyCEncodedRegisters);

    const std::vector<FamilyCStep> steps = FamilyCWriteSteps(ModelCode, entries[FamilyCSetPointModeRegister] == 4);
    std::vector<std::vector<std::uint16_t>> words;
    for (const FamilyCStep& step : steps) {
        std::vector<std::uint16_t>& w = words.emplace_back();
        for (int reg = step.Start; reg < step.Start + step.Count; ++reg)
            w.push_back(static_cast<std::uint16_t>(FamilyCWord(entries, ParameterTable, reg)));
    }

    std::vector<int> notWritten;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const FamilyCStep& step = steps[i];
        if (step.Single) {
            // One request; a refusal is noted and the run goes on with the next register.
            if (!run.Send(step.Start, words[i], WriteAttempts))
                notWritten.push_back(step.Start);
        } else if (!run.Step(step.Start, words[i], WriteTimeOutText, WriteAttempts)) {
            return;
        }
        if (step.AdvancesProgress)
            run.Advance();
    }

    // Family C's own end: the commands come back first, the message has no wait before it, and
    // the device error follows.
    Form1->Progress->Position = Form1->Progress->Max;
    run.RefusalEnd(" ");
    if (notWritten.empty())
        Application->MessageBox(WroteSuccessText, "OK", MB_OK);
    else
        MessageBox(nullptr, FamilyCNotWrittenText(notWritten), "Error", MB_ICONERROR);
    RevalidateOnSelect = 0;
    Form1->ProgressLabel->Caption = "  ";
    Delay(200);
    ShowDeviceError(run.Slave());
}
