// The block readers of families C, E and F: they fill the family's register image, which the
// caller then decodes.
#include "calivo/Unit1.h"
#include "calivo/common/RegisterImages.h"
#include "calivo/link/BlockReaders.h"
#include "calivo/link/LinkState.h"
#include "calivo/link/ReadSupport.h"

namespace {

// The frame the four readers share: lock the commands, wait, read the blocks, leave the bar at
// 0 (or full), unlock. A read that did not complete is reported and leaves the bar at 0.
template <class Blocks>
bool ReadFrame(char family, bool barFullAtEnd, Blocks readBlocks)
{
    TForm1* f = Form1;
    ReadCommandLock lock(true);
    f->ProgressLabel->Caption = "Reading ......";
    Delay(100);
    f->Progress->Max = 8;
    const bool complete = readBlocks();
    if (!complete) {
        f->Progress->Position = 0;
        f->ProgressLabel->Caption = " ";
        lock.Unlock();
        ReportIncompleteRead(family);
        return false;
    }
    f->Progress->Position = barFullAtEnd ? static_cast<int>(f->Progress->Max) : 0;
    f->ProgressLabel->Caption = "";
    lock.Unlock();
    return true;
}

// Sends every block once and keeps the complete answers at their registers' positions. All
// blocks are sent even after a short one, so the controller sees the same requests either way.
template <size_t N, size_t M>
bool ReadBlocksOnce(std::array<std::uint8_t, N>& image, const std::array<RegisterBlock, M>& blocks,
                    bool* lastComplete = nullptr)
{
    bool all = true;
    for (const RegisterBlock& b : blocks) {
        const bool complete = IsCompleteAnswer(SendBlockRequest(b), b.Count);
        if (complete) StoreBlockInImage(image, b, ResponseBuffer.data());
        all = all && complete;
        if (lastComplete) *lastComplete = complete;
    }
    return all;
}

} // namespace

bool ReadPage148()
{
    return ReadFrame('C', false, [] {
        TForm1* f = Form1;
        for (size_t s = 0; s < FamilyCBlocks.size(); ++s) {
            const RegisterBlock& b = FamilyCBlocks[s];
            bool complete = false;
            for (int i = 0; i < MaxRequestsPerBlock && !complete; ++i) {
                f->Progress->Position = static_cast<int>(s) + 1;
                complete = IsCompleteAnswer(SendBlockRequest(b), b.Count);
            }
            // A step that never completes ends the read: the later steps would most likely fail
            // the same way, at up to 20 requests each.
            if (!complete) return false;
            StoreBlockInImage(RegisterImageC, b, ResponseBuffer.data());
        }
        return true;
    });
}

bool ReadProgramPage()
{
    return ReadFrame('E', false, [] { return ReadBlocksOnce(RegisterImageE, FamilyEBlocks(1)); });
}

bool ReadProgramPage2()
{
    return ReadFrame('E', false, [] { return ReadBlocksOnce(RegisterImageE2, FamilyEBlocks(2)); });
}

bool ReadPage156()
{
    return ReadFrame('F', true, [] {
        bool registersOf103Complete = false;
        const bool complete = ReadBlocksOnce(RegisterImageF, FamilyFBlocks, &registersOf103Complete);
        // Only a register 103 that this read brought in may say which mode the controller is in.
        if (registersOf103Complete) UpdateS16sbModeFromImage();
        return complete;
    });
}
