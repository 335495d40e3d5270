#pragma once
// The decoders that fill the VALUE column of the main window's grids after a read.
//
// FillGrids1to3 and FillGrids4to6 request the 80-register page themselves; the others decode
// the register image their reader filled. The decoders of families C, E and F end with
// "Read successfully !".

void FillGrids1to3();
void FillGrids4to6();
void FillGrids13to15();
void FillGrid15();
void FillGrids7to12();
void FillGrids16to21();
void FillGrids16to21b();
void FillGrids22to27();
