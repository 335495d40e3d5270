#include "calivo/writing/WriteRun.h"

#include "calivo/Unit1.h"
#include "calivo/common/ModelFamily.h"
#include "calivo/common/EditState.h"
#include "calivo/editing/rules/CellEditing.h"
#include "calivo/link/LinkState.h"
#include "calivo/services/PendingEdit.h"
#include "calivo/services/RegisterLink.h"

std::int32_t WriteStatus = 0;

namespace {

// Write Data and the per-address run share one: a second run started while the first waits (its
// success end's Delay) would interleave its requests with the first one's.
bool WriteRunning = false;

// Why a run sent nothing to the controller it found.
std::string NotWrittenText(const WriteTarget& target)
{
    const std::string address = "ADDR " + std::to_string(CurrentSlaveAddress);
    if (target.Result == WriteTarget::Outcome::NoPage)
        return "No parameter page is shown, so nothing was written to " + address +
               ". Read Data shows that controller's parameters; Open File shows a file's.";
    return OtherSeriesText(target.ControllerCode, "the page shown", ShownPageModel(),
                           "nothing was written to it. Read Data shows that controller's parameters.");
}

} // namespace

WriteRun::WriteRun(WriteRunKind kind) : kind_(kind), sequence_(WriteRunning) {}

WriteRun::~WriteRun()
{
    // An exception or an early return of a branch: the commands come back and the label does not
    // keep claiming that a write is going on.
    if (begun_ && !ended_ && Form1) {
        Form1->ProgressLabel->Caption = " ";
        EnableCommands();
    }
}

bool WriteRun::Begin()
{
    if (!sequence_.Acquired()) return false;
    TForm1* f = Form1;
    f->ReadRegister->Enabled = false;
    f->WriteReg->Enabled = false;
    RevalidateOnSelect = 1;
    f->Timer1->Enabled = false;
    f->OutOfRangeLabel->Visible = false;
    f->ProgressLabel->Caption = WritingText;
    const WriteTarget target = CheckConnectionForWrite();
    if (target.Result == WriteTarget::Outcome::NoController) {
        ended_ = true;
        return false;
    }
    begun_ = true;
    slave_ = CurrentSlaveAddress & 0xFF;
    sequence_.Disable({f->ReadRegister, f->WriteReg});
    sequence_.Disable({f->ReadData1, f->WriteData1});
    sequence_.RestoreSlaveAddress();
    sequence_.ResetProgress();
    f->ProgressLabel->Caption = WritingText;
    if (target.Result != WriteTarget::Outcome::PageSeries) {
        // The page was laid out for another series (or there is none): its values would land on
        // other registers of this controller, or the controller's own would be sent back as if
        // they were the user's.
        FailureEnd(NotWrittenText(target), "Warning", MB_OK | MB_ICONWARNING, true);
        return false;
    }
    return true;
}

bool WriteRun::Send(int start, const std::vector<std::uint16_t>& words, int attempts)
{
    sequence_.CompleteBeforeClose();
    WriteStatus = 0;
    WriteStatus = WriteWords(slave_, start, words, attempts);
    return WriteStatus == 1;
}

bool WriteRun::TryStep(int start, const std::vector<std::uint16_t>& words, int attempts)
{
    for (int attempt = 0; attempt < WriteTriesPerStep; ++attempt)
        if (Send(start, words, attempts)) return true;
    return false;
}

bool WriteRun::Step(int start, const std::vector<std::uint16_t>& words, const std::string& failureText, int attempts)
{
    if (TryStep(start, words, attempts)) return true;
    FailureEnd(failureText);
    return false;
}

void WriteRun::SetProgress(int maximum, int position)
{
    Form1->Progress->Max = maximum;
    Form1->Progress->Position = position;
}

void WriteRun::Advance(int by) { Form1->Progress->Position = Form1->Progress->Position + by; }

void WriteRun::EnableCommands()
{
    TForm1* f = Form1;
    f->ReadRegister->Enabled = true;
    f->WriteReg->Enabled = true;
    f->ReadData1->Enabled = true;
    f->WriteData1->Enabled = true;
}

void WriteRun::Finish()
{
    // The commands show as usable again before the last box, yet the run holds its guard until
    // that box is answered (the run's end): what the box lets in must not start a run inside it.
    EnableCommands();
    ended_ = true;
}

void WriteRun::SuccessEnd(const SuccessStyle& style)
{
    TForm1* f = Form1;
    if (style.ClearRevalidate == SuccessStyle::Revalidate::ClearFirst) RevalidateOnSelect = 0;
    f->Progress->Position = f->Progress->Max;
    Delay(300);
    f->Progress->Position = 0;
    f->ProgressLabel->Caption = style.Label;
    Finish();
    if (style.ClearRevalidate == SuccessStyle::Revalidate::ClearBeforeMessage) RevalidateOnSelect = 0;
    Application->MessageBox(style.Message, "OK", MB_OK);
}

void WriteRun::FailureEnd(const std::string& text, const std::string& title, int flags, bool ownedByMainWindow,
                          const char* label)
{
    Form1->Progress->Position = 0;
    Form1->ProgressLabel->Caption = label;
    Finish();
    if (ownedByMainWindow)
        Application->MessageBox(text, title, flags);
    else
        MessageBox(nullptr, text, title, flags);
}

void WriteRun::RefusalEnd(const char* label)
{
    Form1->Progress->Position = 0;
    Form1->ProgressLabel->Caption = label;
    Finish();
}

void WriteRun::NoBranchEnd()
{
    Form1->Progress->Position = 0;
    Form1->ProgressLabel->Caption = " ";
    Finish();
    // The model set-up shows this model's parameters for editing, so ending without a word would
    // look like a write that happened.
    if (FindModelSetUpRow(ModelCode))
        Application->MessageBox("The parameters of model " + std::to_string(ModelCode) +
                                    " cannot be written: Write Data has no write function for it.",
                                "Warning", MB_OK | MB_ICONWARNING);
}

void CommitPendingEditForWrite(std::initializer_list<int> grids)
{
    TForm1* f = Form1;
    const bool listOpen = f->ComboBox1->Visible;
    if (listOpen || f->Edit1->Visible) {
        for (int g : grids) {
            if (g != EditGrid) continue;
            if (listOpen) {
                // A list left without a choice keeps the cell's value: "-1" is no option number.
                if (const int item = f->ComboBox1->ItemIndex; item >= 0)
                    f->Grid(g)->Cells[EditCol][EditRow] = std::to_string(item);
                HideOverlayEditor(f->ComboBox1);
            } else {
                f->Grid(g)->Cells[EditCol][EditRow] = std::string(f->Edit1->Text);
                HideOverlayEditor(f->Edit1);
            }
            break;
        }
    }
    EditGrid = 0;
    EditEditor = static_cast<int32_t>(OverlayEditor::None);
}
