#pragma once

// The register decoders: fill the VALUE column (column 2) of a model family's grids from the
// registers just read, one row per register, with the formatting rules of RegisterFormat.h.
// They work on an abstract set of grid cells so that they need no widgets; the link subsystem
// hands them the main window's grids and adds what belongs to the user interface (the
// decoders' own request of families A and B, the error guards and the success message).
//
// Rows that a decoder does not reach keep their text. The decoders of families A, B and D let a
// conversion error travel to their caller, whose guard reports it; the decoders of families C,
// E and F never do: a row whose text does not convert shows UnshowableValueText and the fill
// goes on, so a read never leaves half of a page from the previous read.

#include <cstdint>
#include <string>

#include "calivo/common/GridAccess.h"

// The decimal state of a family A or B page (`page` holds registers 0 to 79, high byte first):
// InputDecimalCode 4 for a sensor input (type, register 4, below 11) else the DP setting
// (register 6); DecimalPoint the DP setting; DecodeSettingsAB from registers 14, 25 and 4.
void TakeDecodeSettingsAB(const std::uint8_t* page);

// Families A ('A': grids 1-3) and B ('B': grids 4-6): TakeDecodeSettingsAB, then grid 1 and 2
// rows 1-27 and grid 3 rows 1-25 from records 1-79 (register r - 1 for record r). Row 3 of the
// first grid is scaled with decimal index 5 and one place while the row-3 condition holds
// (family A: low byte of register 33 is 1; family B: Out2Low is 1). A plain-range record
// (0 / 65535) shows the scaled text unformatted, on the third grid as a date when it is "DATE".
// May throw EConvertError.
void DecodePageAB(char family, const std::uint8_t* page, GridAccess& cells);

// Family D from RegisterImageD (variant 1: grid 13 and 14 rows 1-27, grid 15 rows 1-12;
// variant 2: grid 15 rows 1-16), record s + 1 from slot s, scaled with InputDecimalCode and
// formatted with DecimalPoint. Variant 1 shows "0" on a plain-range row whose NAME reads
// "RESERVED"; grid 13 row 21 and grid 14 row 20 stay unformatted; grid 15 row 5 always ends as
// the date of slot 58. May throw EConvertError.
void DecodeFamilyD(int variant, GridAccess& cells);

// Family C from RegisterImageC into grids 7-12 (grid 12 rows 1-14), record n + 1 for register
// n: RangeLow + raw, rescaled by DecimalClassOfParameter and shown whole where it asks; BPLS
// for O1FT/O2FT at -0.1 (grids 8 and 9), dates on grid 11; when grid 9 row 15 reads "4", grid 8
// rows 19 and 20 are divided by ten once more and shown whole.
void DecodeFamilyC(GridAccess& cells);

// Family E (variant 1 RegisterImageE, variant 2 RegisterImageE2) into grids 16-21 (grid 21
// rows 1-9): signed raw words rescaled by the register's decimal class; grid 21 unclassified.
// Variant 1 only: registers 19 and 34 read "-1" for family number 35 when their low byte is
// 255, and registers 124-126 are hours and minutes.
void DecodeFamilyE(int variant, std::int32_t familyNumber, GridAccess& cells);

// Family F from RegisterImageF into grids 22-27 (grid 27 rows 1-21): raw words (less 19999 for
// a record whose RangeLow is -19999; "0" on a "RESVD" row) rescaled by the register's decimal
// class, registers 147-151 and 155 as minutes and seconds, BPLS and the output-kind "1" on the
// O1FT row of grid 22, BPLS on the O2FT row of grid 23.
void DecodeFamilyF(GridAccess& cells);
