// Write Multiple: the parameter set shown in the grids, written to every controller of an
// address range that answers and belongs to the connected model's series.
#include <array>
#include <vector>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/common/NumberText.h"
#include "calivo/common/ParameterRecord.h"
#include "calivo/link/LinkState.h"
#include "calivo/services/CommandSequence.h"
#include "calivo/services/FormGridAccess.h"
#include "calivo/services/RegisterLink.h"
#include "calivo/writing/WriteBranchSupport.h"
#include "calivo/writing/WriteRun.h"
#include "calivo/writing/rules/WriteMultipleRules.h"

namespace {

bool g_writeMultipleRunning = false;

// The probes of Write Multiple ask three times, as the other reads of the program do.
constexpr int ProbeAttempts = 3;

void Tell(const std::string& text, const std::string& title = "OK")
{
    Application->MessageBox(text, title, MB_OK);
}

// The pending overlay edit goes into its cell the way the branch of the model's family commits
// it, once, before the set is taken: every address gets the same set, edit included.
void CommitPendingEditOfBranch(WriteBranch branch)
{
    switch (branch) {
    case WriteBranch::A: CommitPendingEditForWrite({1, 2}); break;
    case WriteBranch::B: CommitPendingEditForWrite({4, 5}); break;
    case WriteBranch::D1:
    case WriteBranch::D2: CommitPendingEditForWrite({13, 14}); break;
    case WriteBranch::C: ApplyPendingEditCommit(CommitPendingEditC(CurrentPendingEdit())); break;
    // Family E's run over a range takes no text pending in grid 20, whichever variant it copies.
    case WriteBranch::E1:
    case WriteBranch::E2: ApplyPendingEditCommit(CommitPendingEditE(CurrentPendingEdit(), true)); break;
    case WriteBranch::F: ApplyPendingEditCommit(CommitPendingEditF(CurrentPendingEdit())); break;
    case WriteBranch::None: break;
    }
}

// The user's parameter set: every VALUE cell and the parameter table. A run may change the cells
// (a committed edit, a shown break value) and a failed connection check blanks them; each
// address is written from the set as it stood when the command began.
class ParameterSetSnapshot {
public:
    ParameterSetSnapshot() : table_(ParameterTable), modelCode_(ModelCode)
    {
        FormGridAccess grids;
        for (int g = 1; g <= 27; ++g)
            for (int r = 1; r <= 27; ++r) values_[Index(g, r)] = grids.Value(g, r);
    }
    void Restore() const
    {
        FormGridAccess grids;
        for (int g = 1; g <= 27; ++g)
            for (int r = 1; r <= 27; ++r) grids.SetValue(g, r, values_[Index(g, r)]);
        ParameterTable = table_;
        ModelCode = modelCode_;
    }

private:
    static std::size_t Index(int grid, int row) { return static_cast<std::size_t>((grid - 1) * 27 + (row - 1)); }
    std::array<std::string, 27 * 27> values_;
    ParameterImage table_;
    std::int32_t modelCode_;
};

// One register of the controller at `address`; no value when it did not answer completely.
std::optional<int> ReadOne(int address, int reg)
{
    const BlockAnswer answer = ReadBlock(address, reg, 1, ProbeAttempts);
    if (!answer.Complete) return std::nullopt;
    return answer.Words[0];
}

}  // namespace

void TForm1::ToolButton1Click(TObject*)
{
    // Another command talks to a controller: even the refusals below would read its model.
    if (CommandSequence::AnyRunning()) return;
    const int code = ModelCode;
    if (WriteMultipleRefuses(code)) {
        Application->MessageBox("Rumvel/Sivlan/Brelko/Cadmer NO Write Function!", "Warning", MB_OK);
        return;
    }
    const WriteBranch branch = PerAddressWriteBranch(code);
    if (branch == WriteBranch::None) {
        Application->MessageBox("Model code " + std::to_string(code) +
                                    " has no write function, so nothing can be written to a range of addresses.",
                                "Warning", MB_OK);
        return;
    }
    // Nothing on screen to send: every address would only be told so, one box at a time.
    if (ShownPageModel() == 0) {
        Application->MessageBox("No parameter page is shown, so there is nothing to write to a range of addresses. "
                                "Read Data shows a controller's parameters; Open File shows a file's.",
                                "Warning", MB_OK | MB_ICONWARNING);
        return;
    }

    CommandSequence sequence(g_writeMultipleRunning);
    if (!sequence.Acquired()) return;  // a Write Multiple is running already (its waits let clicks in)
    sequence.RestoreSlaveAddress();

    Form5->Label1->Caption = "Please Enter Start ADDR And End ADDR!!!";
    if (Form5->ShowModal() != mrOk) return;  // closed without OK: no range was given
    const int start = StrToInt(std::string(Form5->MaskEdit1->Text));
    const int end = StrToInt(std::string(Form5->MaskEdit2->Text));

    for (int a = start; a <= end; ++a) {
        if (!ReadOne(a, 0)) {
            Tell("Some ADDR Error");
            return;
        }
    }
    const int modelRegister = WriteMultipleModelRegister(code);
    const int hundreds = code / 100;
    std::vector<bool> silent(static_cast<std::size_t>(end - start + 1), false);
    for (int a = start; a <= end; ++a) {
        const std::optional<int> model = ReadOne(a, modelRegister);
        if (!model) {
            Tell("Some ADDR Find An Error");
            silent[static_cast<std::size_t>(a - start)] = true;
            continue;
        }
        if (*model / 100 != hundreds) {
            Tell("Some Controller Type Different");
            return;
        }
    }

    CommitPendingEditOfBranch(branch);
    const ParameterSetSnapshot userSet;
    for (int a = start; a <= end; ++a) {
        // An address that did not answer is skipped: its run's connection check would blank the
        // grids and disable the commands, and the rest of the range would not be written.
        if (silent[static_cast<std::size_t>(a - start)]) {
            Tell("ADDR " + std::to_string(a) + " did not answer: nothing was written to it.", "Warning");
            continue;
        }
        userSet.Restore();
        CurrentSlaveAddress = a;
        WriteRegisterAtAddress();
        // One that stops answering now fails its run's connection check, which blanks the grids
        // and leaves the next identification to set its controller up: the range ends here.
        if (ControllerConnected != 1) {
            userSet.Restore();
            if (a < end)
                Tell("Write Multiple stopped at ADDR " + std::to_string(a) + ": ADDR " + std::to_string(a + 1) +
                         " to " + std::to_string(end) + " were not written.",
                     "Warning");
            return;
        }
    }
}
