#pragma once

// The rules of the whole-page validators of families A to D, on plain data: a page of grid
// texts in, a verdict out (the rows out of range, or the one refusal with its message). The
// validators of Validation.h run these over the main window's grids and then show the message,
// set the flags and start or stop the blink; tests run them over pages held in memory.
//
// The rules read ParameterTable (names and limits) and the input range tables. Besides its
// verdict, the family C check writes FamilyCSettings, record 15 of ParameterTable for some models
// and, for a sensor input, the VALUE texts of grid 8 rows 12 and 13: the controller takes those
// settings from the page, and the decimal rule of family C follows them.
//
// No check throws: every text a rule converts is either converted safely or the page is refused
// with the message that names the parameter.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calivo/common/GridAccess.h"

// The accepted range of one row during one validation; a value equal to a bound passes.
struct LimitPair {
    double Max = 0.0;
    double Min = 0.0;
    bool operator==(const LimitPair&) const = default;
};

// A refusal by message box: the text and the caption of the box.
struct Refusal {
    std::string Text;
    std::string Caption;
    bool operator==(const Refusal&) const = default;
};

// What one validation found: the record indexes (entries of the family's RangeFlags array) of
// the rows out of range, in the order they were found, and the refusal, if the page was refused.
// A refusal of families A, B and D comes before any row is judged, so Flagged is then empty;
// family C flags the options its model does not offer before it refuses anything.
struct PageVerdict {
    std::vector<int> Flagged;
    std::optional<Refusal> Refused;
};

inline constexpr std::string_view NotValidCaption = "Parameter Input Is Not Valid!!";

// The refusal of a value that is not a number, naming the parameter:
// "The input value or Parameter: <name> is NOT VALID !!  Please input A VALID value !!".
Refusal NotValidRefusal(std::string_view name);

// The page rules of each family. Family A: grids 1 and 2; B: grids 4 and 5; D: grids 13 and 14
// (both family D validators apply the same rules); C: grids 7 to 9, where the model code decides
// which options are flagged and whether record 15 becomes "RESERVED".
PageVerdict CheckPageGrids1And2(GridAccess& page);
PageVerdict CheckPageGrids4And5(GridAccess& page);
PageVerdict CheckPageGrids13And14(GridAccess& page);
PageVerdict CheckPageGrids7To9(GridAccess& page, int modelCode);

// ---- Family C rules ----------------------------------------------------------------------

// The nine device rules of family C (Er01 to Er07 and the two input-type rules) in their fixed
// order: the first that holds, as the message box that reports it, or nothing. The IN1, IN2,
// A1FN and A2FN cells must hold whole numbers (the family C check converts them first).
std::optional<Refusal> CheckFamilyCDeviceRules(const GridAccess& page);

// A °F value x as °C when flag is 0 (the caller's unit code for °C): (x − 32) × 5 / 9, or
// x × 5 / 9 alone while PVMD (its VALUE text) sorts at or after "2", that is while the process
// value is a difference of the two inputs. Any other flag returns x.
double ToCelsiusIfNeeded(int flag, double x, std::string_view pvmdText);

// x × 10, x, x × 0.1, x × 0.01, x × 0.001 for dp −1, 0, 1, 2, 3; any other dp returns x.
double ApplyDecimalPoint(int dp, double x);

// The working tables of one family C validation, indexed by record index: the limits (records 1
// to 75), the unit codes (0 °C, 1 °F, 2 process units, 3 percent, 4 none) and the decimals of
// each value (records 1 to 74; none for an "O1FT"/"O2FT" row that reads "BPLS").
struct FamilyCWork {
    std::array<LimitPair, 76> Limits{};
    std::array<int, 76> Units{};
    std::array<std::optional<int>, 75> Decimals{};
};

// Fills Limits from the records and Units with 4, then Decimals from DecimalClassOfParameter of
// the current FamilyCSettings.
void StartFamilyCWork(const GridAccess& page, FamilyCWork& work);

// The limits of family C derived from the page's settings (units, input ranges, decimals, alarm
// and output functions); also sets grid 8 rows 12 and 13 to "0" and "28" for a sensor input.
// Expects a page that passed the parse pass. Returns the refusal of a setting that no rule can
// derive limits from (a setting cell that is not a whole number, an IN1 outside 0 to 18, a PVMD
// outside 0 to 3); the tables are then incomplete and must not be used.
std::optional<Refusal> DeriveFamilyCLimits(GridAccess& page, FamilyCWork& work);
