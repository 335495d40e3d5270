/*
 * Runs Write Data for families C, E and F and supplies the write step and the two ends that their
 * branches call. The prologue disables the commands and checks the connection, then the model code
 * picks a branch. Each end resets the bar and label and enables the four commands before any
 * message, and an EConvertError from a branch ends the run through the failure end with its text.
 */
#include "calivo/writing/WriteRunStandIn.h"

#include "calivo/Unit1.h"
#include "calivo/common/ConvertError.h"
#include "calivo/editing/EditState.h"
#include "calivo/link/LinkState.h"
#include "calivo/services/RegisterLink.h"
#include "calivo/writing/WriteBranchesCEF.h"

void EnableReadWriteCommands()
{
    Form1->ReadRegister->Enabled = true;
    Form1->WriteReg->Enabled = true;
    Form1->ReadData1->Enabled = true;
    Form1->WriteData1->Enabled = true;
}

bool WriteStep(int start, const std::vector<std::uint16_t>& words, int attempts, const std::string& failureText)
{
    // At most two requests go to the low byte of CurrentSlaveAddress: the first confirmed one
    // (WriteWords returning 1) returns true at once, and the failure end follows only the second
    // unconfirmed one.
    for (int attempt = 0; attempt < 2; ++attempt)
        if (WriteWords(CurrentSlaveAddress & 0xFF, start, words, attempts) == 1)
            return true;
    WriteFailureEnd(failureText, "Error", MB_ICONERROR, false);
    return false;
}

void WriteFailureEnd(const std::string& text, const std::string& title, int flags, bool ownedByMainWindow)
{
    // The window is back to its idle state before the box appears, since the box waits for the
    // user.
    Form1->Progress->Position = 0;
    Form1->ProgressLabel->Caption = " ";
    EnableReadWriteCommands();
    // The flag picks a box owned by the main window, or one with no owner window.
    if (ownedByMainWindow)
        Application->MessageBox(text, title, flags);
    else
        MessageBox(nullptr, text, title, flags);
}

void WriteSuccessEnd(const std::string& message)
{
    // The bar stays full for 300 ms, so a short run still shows completion before it drops to 0.
    Form1->Progress->Position = Form1->Progress->Max;
    Delay(300);
    Form1->Progress->Position = 0;
    Form1->ProgressLabel->Caption = " ";
    EnableReadWriteCommands();
    Application->MessageBox(message, "OK", MB_OK);
}

void TForm1::WriteRegister(TObject*)
{
    ReadRegister->Enabled = false;
    WriteReg->Enabled = false;
    RevalidateOnSelect = 1;
    Timer1->Enabled = false;
    OutOfRangeLabel->Visible = false;
    ProgressLabel->Caption = "Writing ......";
    // A failed check returns here and leaves the commands as the check left them.
    if (!CheckConnection())
        return;
    // All four commands are disabled and the label set again after a successful check, whatever
    // the check changed.
    ReadRegister->Enabled = false;
    WriteReg->Enabled = false;
    ReadData1->Enabled = false;
    WriteData1->Enabled = false;
    ProgressLabel->Caption = "Writing ......";
    const int code = ModelCode;
    try {
        // Family F is tested first: 2250 goes to F, 3550 and 3750 to E, 150 to C, while 250 (201
        // to 299) and 600 reach the final branch.
        if ((code >= 2200 && code <= 2399) || (code >= 4200 && code <= 4499) || (code >= 6200 && code <= 6299) ||
            (code >= 7200 && code <= 7399) || (code >= 8200 && code <= 8599))
            WriteFamilyF(false);
        else if ((code > 3699 && code < 3900) || (code > 3499 && code < 3600))
            WriteFamilyE(false);
        else if (code < 500 && !(code > 200 && code < 300))
            WriteFamilyC(false);
        else {
            // With no branch for the code the run ends quietly, with no message.
            Progress->Position = 0;
            ProgressLabel->Caption = " ";
            EnableReadWriteCommands();
        }
    } catch (const EConvertError& e) {
        WriteFailureEnd(e.what(), "Error", MB_ICONERROR, false);
    }
}
