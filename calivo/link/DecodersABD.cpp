// The decoders of families A, B and D over the main window's grids.
#include <exception>

#include "calivo/Unit1.h"
#include "calivo/link/Decoders.h"
#include "calivo/link/LinkState.h"
#include "calivo/link/ReadSupport.h"

namespace {

// The page of families A and B: the decoder asks for it once more and shows that answer. A
// short answer keeps the complete page that its caller read just before in ResponseBuffer, so a
// partial answer never mixes into the page shown.
const std::uint8_t* ReadPageAB()
{
    ReadCompleteBlock(PageABBlock);
    return ResponseBuffer.data();
}

void FillFamilyD(int variant)
{
    FormGridAccess cells;
    try {
        DecodeFamilyD(variant, cells);
    } catch (const std::exception&) {
        Application->MessageBox("Error !", "Error!", MB_OK);
    }
}

} // namespace

void FillGrids1to3()
{
    FormGridAccess cells;
    DecodePageAB('A', ReadPageAB(), cells);
}

void FillGrids4to6()
{
    FormGridAccess cells;
    try {
        DecodePageAB('B', ReadPageAB(), cells);
    } catch (const std::exception&) {
        Application->MessageBox("StringGrid2() Error.", "Error", MB_OK);
    }
}

void FillGrids13to15() { FillFamilyD(1); }

void FillGrid15() { FillFamilyD(2); }
