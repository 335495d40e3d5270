// The block readers of families A, B and D, and the dispatch of the readers and decoders that
// the model set-up names.
#include "calivo/link/BlockReaders.h"

#include "calivo/Unit1.h"
#include "calivo/link/Decoders.h"
#include "calivo/link/LinkState.h"
#include "calivo/link/ReadSupport.h"

namespace {

// Sends `block` until an answer is complete, at most MaxRequestsPerBlock times; `beforeEach`
// runs before every request.
template <class Before>
bool RequestUntilComplete(const RegisterBlock& block, Before beforeEach)
{
    // Each attempt first runs beforeEach and then sends the block; the loop returns at the first
    // complete answer, so a step that succeeds first time sends only one request.
    for (int i = 0; i < MaxRequestsPerBlock; ++i) {
        beforeEach();
        if (IsCompleteAnswer(SendBlockRequest(block), block.Count)) return true;
    }
    return false;
}

// Sends the probe, then each step of the variant's layout with retries, and stores each complete
// answer in turn; it returns false at the first step whose answers stay incomplete and leaves the
// later steps unsent.
bool ReadLimitImage(int variant)
{
    TForm1* f = Form1;
    f->Progress->Max = 4;
    // The probe's answer is neither looked at nor copied: ResponseBuffer keeps what it held.
    ReadBlock(CurrentSlaveAddress, FamilyDProbe);
    int position = 0;
    const auto& steps = FamilyDSteps(variant);
    for (size_t s = 0; s < steps.size(); ++s) {
        // The progress position is set to the step number before every attempt, so retries of one
        // step keep the bar on that step rather than advancing it.
        const bool complete = RequestUntilComplete(steps[s].Block, [&] {
            f->Progress->Position = static_cast<int>(s) + 1;
            f->ProgressLabel->Caption = "Reading ......";
        });
        if (!complete) {
            // The image now holds this read's registers up to here and an earlier read's after
            // them: it is not decoded.
            f->Progress->Position = 0;
            return false;
        }
        // Only a complete answer reaches here, and it is still in ResponseBuffer from the request
        // just checked, so no partial answer is stored.
        StoreFamilyDStep(steps[s], ResponseBuffer.data(), position);
        // The caption is blanked between steps but not after the last one; the caller sets its own
        // caption when the read ends.
        if (s + 1 < steps.size()) f->ProgressLabel->Caption = " ";
    }
    f->Progress->Position = 0;
    return true;
}

// Holds the read-command lock for the whole read and decode; on failure it resets the progress and
// unlocks before reporting, so the commands are free again when the report appears.
bool ReadLimitPageOf(int variant)
{
    TForm1* f = Form1;
    ReadCommandLock lock(true);
    Delay(50);
    if (!ReadLimitImage(variant)) {
        f->Progress->Position = 0;
        f->ProgressLabel->Caption = " ";
        lock.Unlock();
        ReportIncompleteRead('D');
        return false;
    }
    // The decimal-point rule runs on the freshly read image before either decoder, so both layouts
    // decode with it applied.
    ApplyFamilyDDecimalPointRule();
    // The second layout decodes into grid 15 only; every other variant fills grids 13 to 15.
    if (variant == 2)
        FillGrid15();
    else
        FillGrids13to15();
    f->Progress->Position = 0;
    f->ProgressLabel->Caption = "  ";
    ShowReadSuccess();
    Delay(100);
    lock.Unlock();
    return true;
}

} // namespace

bool ReadLimitRegisters() { return ReadLimitImage(1); }
bool ReadLimitRegisters2() { return ReadLimitImage(2); }
bool ReadLimitPage() { return ReadLimitPageOf(1); }
bool ReadLimitPage2() { return ReadLimitPageOf(2); }

bool CheckPage80()
{
    // Nothing runs before each request, so this check shows no progress and has no delays.
    return RequestUntilComplete(PageABBlock, [] {});
}

bool ReadPage80Checked()
{
    TForm1* f = Form1;
    ReadCommandLock lock(true);
    f->Progress->Max = 3;
    f->Progress->Position = 0;
    f->ProgressLabel->Caption = "Reading ......";
    Delay(50);
    if (!CheckPage80()) {
        f->Progress->Position = 0;
        f->ProgressLabel->Caption = " ";
        lock.Unlock();
        // An exhausted check is reported with the time-out text, while ReadPage80 reports the same
        // outcome with the transaction text.
        ShowReadFailure(TimeOutErrorText);
        return false;
    }
    f->Progress->Position = 1;
    Delay(50);
    // FillGrids1to3 requests the page once more itself; a short answer there leaves in
    // ResponseBuffer the complete page this check has just read.
    FillGrids1to3();
    f->Progress->Position = 2;
    Delay(50);
    f->Progress->Position = 3;
    Delay(50);
    f->Progress->Position = 0;
    f->ProgressLabel->Caption = "  ";
    lock.Unlock();
    ShowReadSuccess();
    return true;
}

bool ReadPage80()
{
    TForm1* f = Form1;
    ReadCommandLock lock(true);
    f->Progress->Max = 3;
    f->ProgressLabel->Caption = "Reading ......";
    bool complete = false;
    // Each attempt adds 2 to the bar and waits 500 ms whether or not it completed, and the loop
    // stops at the first complete answer.
    for (int i = 0; i < MaxRequestsPerBlock && !complete; ++i) {
        complete = IsCompleteAnswer(SendBlockRequest(PageABBlock), PageABBlock.Count);
        f->Progress->Position = f->Progress->Position + 2;
        Delay(500);
    }
    if (!complete) {
        f->Progress->Position = 0;
        f->ProgressLabel->Caption = " ";
        lock.Unlock();
        ShowReadFailure(TransactionErrorText);
        return false;
    }
    f->Progress->Position = f->Progress->Position + 1;
    FillGrids4to6();
    f->Progress->Position = f->Progress->Max;
    f->Progress->Position = 0;
    f->ProgressLabel->Caption = "  ";
    ShowReadSuccess();
    Delay(300);
    lock.Unlock();
    return true;
}

bool RunSetUpReader(SetUpReader reader)
{
    switch (reader) {
    case SetUpReader::ReadPage80Checked: return ReadPage80Checked();
    case SetUpReader::ReadPage80: return ReadPage80();
    case SetUpReader::ReadPage148: return ReadPage148();
    case SetUpReader::ReadLimitPage: return ReadLimitPage();
    case SetUpReader::ReadLimitPage2: return ReadLimitPage2();
    case SetUpReader::ReadProgramPage: return ReadProgramPage();
    case SetUpReader::ReadProgramPage2: return ReadProgramPage2();
    case SetUpReader::ReadPage156: return ReadPage156();
    }
    // Reached only for a value that matches none of the listed cases, which is treated as a failed
    // read.
    return false;
}

void RunSetUpDecoder(SetUpDecoder decoder)
{
    // Nothing is decoded unless the parameter table matches the model, whichever decoder is named.
    if (!ParameterTableMatchesModel()) return;
    switch (decoder) {
    case SetUpDecoder::None: break;
    case SetUpDecoder::FillGrids7to12: FillGrids7to12(); break;
    case SetUpDecoder::FillGrids16to21: FillGrids16to21(); break;
    case SetUpDecoder::FillGrids16to21b: FillGrids16to21b(); break;
    case SetUpDecoder::FillGrids22to27: FillGrids22to27(); break;
    }
}
