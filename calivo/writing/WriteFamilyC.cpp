// The family C branch of Write Data: the pages validated, every value scaled by its decimals
// and offset by its record's RangeLow, a fixed order of blocks and single registers, and after
// the write the controller's device error.
#include "calivo/Unit1.h"
#include "calivo/common/FormatState.h"
#include "calivo/common/ParameterRecord.h"
#include "calivo/common/RegisterFormat.h"
#include "calivo/editing/EditState.h"
#include "calivo/editing/Validation.h"
#include "calivo/link/LinkState.h"
#include "calivo/services/FormGridAccess.h"
#include "calivo/services/RegisterLink.h"
#include "calivo/writing/WriteBranchSupport.h"
#include "calivo/writing/WriteBranchesCEF.h"
#include "calivo/writing/WriteRunStandIn.h"
#include "calivo/writing/rules/FamilyCWritePlan.h"

namespace {

constexpr int FamilyCAttempts = 3;
constexpr const char* TimeOutText = "TimeOut Error, Please retry again.";

// Reads the controller's device error and shows the remedy's document for the errors that have one.
void ShowDeviceError()
{
    const BlockAnswer answer = ReadBlock(CurrentSlaveAddress, FamilyCDeviceErrorRegister, 1);
    CopyResponseBytes(answer);
    if (!answer.Complete)
        return;
    if (const auto message = FamilyCDeviceErrorMessage(ResponseBuffer[1]))
        MessageBox(nullptr, message->Text, message->Title, MB_ICONERROR);
}

}  // namespace

void WriteFamilyC(bool)
{
    Form1->Progress->Max = FamilyCProgressMaximum;
    Form1->Progress->Position = 0;
    ApplyPendingEditCommit(CommitPendingEditC(CurrentPendingEdit()));

    RefreshFamilyCSettings();
    // The model register is the identification register, just read from this controller.
    FamilyCSettings.ModelRegister = ModelCode;
    if (!ValidateGrids7To9()) {
        Form1->Progress->Position = 0;
        Form1->ProgressLabel->Caption = "";
        EnableReadWriteCommands();
        return;
    }

    FormGridAccess grids;
    const auto entries = EncodeFamilyCEntries([&](int grid, int row) { return grids.Value(grid, row); },
                                              ParameterTable, [](int record) { return DecimalClassOfParameter(record); });
    Form1->Progress->Position = Form1->Progress->Position + FamilyCEncodedRegisters;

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
            if (WriteWords(CurrentSlaveAddress & 0xFF, step.Start, words[i], FamilyCAttempts) != 1)
                notWritten.push_back(step.Start);
        } else if (!WriteStep(step.Start, words[i], FamilyCAttempts, TimeOutText)) {
            return;
        }
        if (step.AdvancesProgress)
            Form1->Progress->Position = Form1->Progress->Position + 1;
    }

    EnableReadWriteCommands();
    Form1->Progress->Position = Form1->Progress->Max;
    Form1->Progress->Position = 0;
    Form1->ProgressLabel->Caption = " ";
    if (notWritten.empty())
        Application->MessageBox("Wrote successfully !", "OK", MB_OK);
    else
        MessageBox(nullptr, FamilyCNotWrittenText(notWritten), "Error", MB_ICONERROR);
    RevalidateOnSelect = 0;
    Form1->ProgressLabel->Caption = "  ";
    Delay(200);
    ShowDeviceError();
}
