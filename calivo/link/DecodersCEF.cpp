// The decoders of families C, E and F over the main window's grids; each ends with the success
// message of the read.
#include "calivo/Unit1.h"
#include "calivo/link/Decoders.h"
#include "calivo/link/LinkState.h"
#include "calivo/link/ReadSupport.h"

void FillGrids7to12()
{
    FormGridAccess cells;
    DecodeFamilyC(cells);
    ShowReadSuccess();
}

void FillGrids16to21()
{
    FormGridAccess cells;
    DecodeFamilyE(1, FamilyNumber, cells);
    ShowReadSuccess();
}

void FillGrids16to21b()
{
    FormGridAccess cells;
    DecodeFamilyE(2, FamilyNumber, cells);
    ShowReadSuccess();
}

void FillGrids22to27()
{
    FormGridAccess cells;
    DecodeFamilyF(cells);
    ShowReadSuccess();
}
