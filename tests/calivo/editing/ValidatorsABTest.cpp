// Validators of families A and B over the grids of a running program: each case is the model's
// default page with a few cells changed, and what the user sees (message boxes), the result,
// the flagged rows and Timer1 afterwards.
#include "tests/calivo/editing/ValidationFixture.h"

#include "calivo/common/NumberText.h"

namespace {

// Boxes are compared as "Caption: Text". The caption "Er04" is therefore followed by a text that
// itself begins "Er04: ".
const std::string Er04Box =
    "Er04: Er04: Illegal setup value been used: Before COOL is used for OUT2, DIRT(Cooling action) has "
    "already been used for OUT1, or PID mode is not used for OUT1(that is PB = 0, and / or TI = 0).";

// A linear input with two decimals on grid `g`: INPT 11, DP 2 and values inside its limits.
std::vector<CellEdit> Linear(int g, std::vector<CellEdit> more = {})
{
    // Row 5 is INPT and row 7 is DP. Rows 10 and 11 are the set-point low and high limits that the
    // J cases move. Row 9 must stay at least 0.3 above row 8. Row 1 gets a set point of 50, which
    // lies inside these limits.
    std::vector<CellEdit> edits{{g, 5, "11"}, {g, 7, "2"},   {g, 8, "0"},  {g, 9, "100"},
                                {g, 10, "0"}, {g, 11, "100"}, {g, 1, "50"}};
    // `more` goes after the base edits. Apply writes them in order, so a later edit of the same
    // cell wins: Linear(1, {{1, 7, "4"}}) gives DP 4 rather than 2.
    edits.insert(edits.end(), more.begin(), more.end());
    return edits;
}

// Both fixtures only rename ValidationTest so the two families' tests are reported apart.
class FamilyAValidation : public ValidationTest {};
class FamilyBValidation : public ValidationTest {};

TEST_F(FamilyAValidation, PagesGiveTheirMessagesFlagsAndBlink)
{
    // Flagged entries are record numbers: grid 1 row r is r and grid 2 row r is 27 + r, so O2FT in
    // grid 2 row 2 is 29. A passing default page that starts with Timer1 on ends with it off. A
    // refusal box leaves Timer1 as it was, on in the TIMR case and off in the DBHI case. An option
    // that is not a number sets no flags.
    const std::vector<PageCase> cases = {
        {"the default page passes", {}, {}, true, {}, false, true},
        {"OUT2 TIMR is refused before any other check", {{1, 26, "1"}, {1, 3, ""}},
         {NotValidOptionBox("OUT2")}, false, {}, true, true},
        {"OUT2 DBHI is refused", {{1, 26, "4"}}, {NotValidOptionBox("OUT2")}, false, {}, false},
        {"OUT2 DBLO is refused", {{1, 26, "5"}}, {NotValidOptionBox("OUT2")}, false, {}, false},
        {"an empty cell names its record", {{1, 3, ""}, {1, 4, "x"}}, {NotValidBox("SP3")}, false, {}, false},
        {"BPLS outside the output-fault rows is not a number", {{1, 3, "BPLS"}},
         {NotValidBox("SP3")}, false, {}, false},
        {"BPLS for an on/off output 1 blinks", {{1, 15, "0"}, {1, 20, "BPLS"}}, {}, false, {20}, true},
        {"BPLS for a PID output 1 passes", {{1, 15, "5"}, {1, 20, "BPLS"}}, {}, true, {}, false},
        {"COOL without PID is Er04", {{1, 26, "8"}, {1, 15, "0"}}, {Er04Box}, false, {}, false},
        {"COOL without integral action is Er04", {{1, 26, "8"}, {1, 16, "0"}}, {Er04Box}, false, {}, false},
        {"COOL with direct output 1 is Er04", {{1, 26, "8"}, {1, 15, "10"}, {1, 16, "100"}, {1, 18, "1"}},
         {Er04Box}, false, {}, false},
        {"COOL with reverse PID output 1 passes",
         {{1, 26, "8"}, {1, 15, "10"}, {1, 16, "100"}, {1, 18, "0"}}, {}, true, {}, false},
        {"J in °C: the set-point limits follow the sensor", {{1, 5, "0"}, {1, 10, "-120"}, {1, 11, "1000"}},
         {}, true, {}, false},
        {"J in °C: below the sensor's low end", {{1, 5, "0"}, {1, 10, "-121"}, {1, 11, "1000"}},
         {}, false, {10}, true},
        {"J in °C: high set-point limit below the low one", {{1, 5, "0"}, {1, 10, "0"}, {1, 11, "-5"}},
         {}, false, {1, 11}, true},
        {"alarm TIMR in °C stops at 4553.6", {{2, 7, "1"}, {1, 3, "4553.7"}}, {}, false, {3}, true},
        {"alarm TIMR in °F goes to 45536", {{1, 6, "1"}, {2, 7, "1"}, {1, 3, "4553.7"}}, {}, true, {}, false},
        {"a value equal to its maximum passes", {{1, 15, "500"}}, {}, true, {}, false},
        {"above the proportional band's maximum", {{1, 15, "500.1"}}, {}, false, {15}, true},
        {"on/off output 2 refuses BPLS", {{1, 26, "3"}, {2, 2, "BPLS"}}, {}, false, {29}, true},
        {"output 2 off accepts BPLS", {{1, 26, "0"}, {2, 2, "BPLS"}}, {}, true, {}, false},
        {"sensor input with PB 0 accepts O1FT 0.5", {{1, 15, "0"}, {1, 20, "0.5"}}, {}, true, {}, false},
        {"linear input with two decimals passes", Linear(1), {}, true, {}, false},
        {"linear: row 9 must be at least row 8 + 0.3", Linear(1, {{1, 9, "0.2"}}), {}, false, {9}, true},
        {"linear: row 8 accepts -128.8", Linear(1, {{1, 8, "-128.8"}}), {}, true, {}, false},
        {"linear: row 8 refuses -128.9", Linear(1, {{1, 8, "-128.9"}}), {}, false, {8}, true},
        {"linear, DP 1 in °F: row 10 accepts -1999.9", Linear(1, {{1, 7, "1"}, {1, 6, "1"}, {1, 10, "-1999.9"}}),
         {}, true, {}, false},
        {"linear, DP 1 in °F: row 10 refuses -2000", Linear(1, {{1, 7, "1"}, {1, 6, "1"}, {1, 10, "-2000"}}),
         {}, false, {10}, true},
        {"linear with PB 0: O1FT must be exactly 0 or 1", Linear(1, {{1, 15, "0"}, {1, 20, "0.5"}}),
         {}, false, {20}, true},
        {"linear with PB 0: O1FT 1 passes", Linear(1, {{1, 15, "0"}, {1, 20, "1"}}), {}, true, {}, false},
        // Settings hold option numbers; values no option has are refused, never used as indexes.
        {"an input type below 0 is refused", {{1, 5, "-1"}}, {NotValidBox("INPT")}, false, {}, false},
        {"a decimal point with a fraction is refused", {{1, 7, "1.5"}}, {NotValidBox("DP")}, false, {}, false},
        {"a linear decimal point above 3 is refused", Linear(1, {{1, 7, "4"}}), {NotValidBox("DP")}, false, {}, false},
        {"OUT2 8.0 is no option", {{1, 26, "8.0"}}, {NotValidBox("OUT2")}, false, {}, false},
        {"ALFN 2.5 is no option", {{2, 7, "2.5"}}, {NotValidBox("ALFN")}, false, {}, false},
        {"a unit below 0 keeps the record limits", {{1, 6, "-1"}}, {}, false, {6}, true},
        // Er04 is a check of its own, before the settings the limits read are looked at.
        {"Er04 before a unit with a fraction", {{1, 26, "8"}, {1, 15, "0"}, {1, 6, "1.5"}}, {Er04Box}, false,
         {}, false},
        {"Er04 before a linear decimal point above 3", Linear(1, {{1, 26, "8"}, {1, 16, "0"}, {1, 7, "4"}}),
         {Er04Box}, false, {}, false},
    };
    // Each Run reloads Kilvar's file and page, so no case sees another case's edits or table
    // changes.
    for (const PageCase& c : cases)
        ExpectCase(c, Run(Kilvar, c.Edits, ValidateGrids1And2, c.TimerBefore));
}

TEST_F(FamilyAValidation, RowsWithoutRulesKeepTheirRecordLimits)
{
    // The table is loaded here only to read the record's limits before the page is built.
    ASSERT_TRUE(LoadFamilyTable(Kilvar));
    // This is a copy taken before Run reloads the same file, so its MaxValue matches what the
    // validator reads.
    const ParameterRecord comm = ParameterTable[39];  // grid 2 row 12
    // The value is one above the record's own maximum. No rule covers this row, so the record's
    // limit alone flags entry 39.
    const auto out = Run(Kilvar, {{2, 12, FloatToStr(comm.MaxValue + 1)}}, ValidateGrids1And2);
    EXPECT_EQ(out.Flagged, std::vector<int>{39});
    // The maximum itself passes, so the record limit is inclusive.
    EXPECT_TRUE(Run(Kilvar, {{2, 12, FloatToStr(comm.MaxValue)}}, ValidateGrids1And2).Result);
}

TEST_F(FamilyAValidation, RefusalIsAnErrorBoxWithoutOwner)
{
    // "abc" in grid 1 row 3 cannot be parsed, and the box names that row's record, SP3.
    Run(Kilvar, {{1, 3, "abc"}}, ValidateGrids1And2);
    ASSERT_EQ(Dialogs->Boxes.size(), 1u);
    EXPECT_EQ(Dialogs->Boxes[0].Text, "The input value or Parameter: SP3 is NOT VALID !!  Please input A VALID value !!");
    EXPECT_EQ(Dialogs->Boxes[0].Caption, "Parameter Input Is Not Valid!!");
    // The box is a plain OK box with an error icon and no owner window, as the dialog stub records
    // it.
    EXPECT_EQ(Dialogs->Boxes[0].Flags, MB_OK | MB_ICONERROR);
    EXPECT_FALSE(Dialogs->Boxes[0].HasOwner);
}

TEST_F(FamilyAValidation, CorrectedPageStopsTheBlinkAndTheRevalidation)
{
    // PB 600 is above its maximum of 500 and row 21 is refused at 0, so both entries 15 and 21 are
    // set.
    const auto first = Run(Kilvar, {{1, 15, "600"}, {1, 21, "0"}}, ValidateGrids1And2);
    EXPECT_EQ(first.Flagged, (std::vector<int>{15, 21}));
    EXPECT_TRUE(first.Timer);
    EXPECT_TRUE(first.Active);
    // Validate sets RevalidateOnSelect to 1 before the run, and a failing page leaves it there.
    EXPECT_EQ(RevalidateOnSelect, 1);

    // The label is put back into the state a blink would leave, so the next run can show that a
    // passing page hides it.
    Form1->OutOfRangeLabel->Visible = true;
    Form1->OutOfRangeLabel->Caption = "Input values out of range !!";
    // Timer1 starts on, as it would be while the flagged rows blink.
    const auto second = Run(Kilvar, {}, ValidateGrids1And2, true);
    EXPECT_TRUE(second.Result);
    EXPECT_TRUE(second.Flagged.empty());
    EXPECT_FALSE(second.Timer);
    EXPECT_FALSE(second.Active);
    // A passing page clears RevalidateOnSelect even though Validate set it to 1 just before.
    EXPECT_EQ(RevalidateOnSelect, 0);
    EXPECT_FALSE(Form1->OutOfRangeLabel->Visible);
    EXPECT_EQ(std::string(Form1->OutOfRangeLabel->Caption), " ");
}

TEST_F(FamilyAValidation, EveryValidatorClearsEveryFamilysFlags)
{
    // This first run leaves family A's entry 15 set.
    Run(Kilvar, {{1, 15, "600"}}, ValidateGrids1And2);
    EXPECT_EQ(RangeFlags.FamilyA[15], 1);
    // These entries are set by hand, because no family B run would set them, to show that the
    // family B validator clears families it does not read.
    RangeFlags.FamilyC[3] = 1;
    RangeFlags.FamilyD[3] = 1;
    // Nepric's PB in grid 4 row 15 is also out of range, so only family B's entry 15 may survive.
    Run(Nepric, {{4, 15, "600"}}, ValidateGrids4And5);
    EXPECT_EQ(FlaggedOf(PageFamily::A), std::vector<int>{});
    EXPECT_EQ(FlaggedOf(PageFamily::C), std::vector<int>{});
    EXPECT_EQ(FlaggedOf(PageFamily::D), std::vector<int>{});
    EXPECT_EQ(FlaggedOf(PageFamily::B), std::vector<int>{15});
}

TEST_F(FamilyBValidation, PagesGiveTheirMessagesFlagsAndBlink)
{
    // Grid 4 row r is record r and grid 5 row r is 27 + r: SEL1 in grid 5 row 17 is 44 and O2FT in
    // grid 5 row 2 is 29. An option-list refusal is a box with no flags. The SEL check and Er04
    // both run before the value limits.
    const std::vector<PageCase> cases = {
        {"the default page passes", {}, {}, true, {}, false, true},
        {"OUT2 DBHI is an alarm: row 2 within ±200 °C", {{4, 26, "4"}, {4, 2, "-200"}}, {}, true, {}, false},
        {"OUT2 DBHI: row 2 below -200", {{4, 26, "4"}, {4, 2, "-201"}}, {}, false, {2}, true},
        {"a SEL list refuses ALHY", {{5, 20, "18"}}, {NotValidOptionBox("SEL3")}, false, {}, false},
        {"the SEL check comes before Er04", {{5, 18, "18"}, {4, 26, "8"}, {4, 15, "0"}},
         {NotValidOptionBox("SEL1")}, false, {}, false},
        {"18 outside the SEL rows is only a value", {{5, 17, "18"}}, {}, false, {44}, true},
        {"COOL without PID is Er04", {{4, 26, "8"}, {4, 15, "0"}}, {Er04Box}, false, {}, false},
        {"sensor, PB 0: BPLS in O1FT blinks", {{4, 15, "0"}, {4, 20, "BPLS"}}, {}, false, {20}, true},
        {"sensor, OUT2 DELO: BPLS in O2FT passes", {{4, 26, "3"}, {5, 2, "BPLS"}}, {}, true, {}, false},
        {"sensor, OUT2 off: BPLS in O2FT blinks", {{4, 26, "0"}, {5, 2, "BPLS"}}, {}, false, {29}, true},
        {"sensor, PB 0: O1FT 0.5 passes", {{4, 15, "0"}, {4, 20, "0.5"}}, {}, true, {}, false},
        {"linear, PB 0: O1FT 0.5 blinks", Linear(4, {{4, 15, "0"}, {4, 20, "0.5"}}), {}, false, {20}, true},
        {"linear, OUT2 TIMR: row 2 up to 4553.6 whatever DP", Linear(4, {{4, 26, "1"}, {4, 2, "4553.6"}}),
         {}, true, {}, false},
        {"linear, OUT2 TIMR: row 2 above 4553.6", Linear(4, {{4, 26, "1"}, {4, 2, "4553.7"}}),
         {}, false, {2}, true},
        {"linear, OUT2 off: row 2 rescaled by DP", Linear(4, {{4, 26, "0"}, {4, 2, "455.37"}}),
         {}, false, {2}, true},
        {"an input type below 0 is refused", {{4, 5, "-1"}}, {NotValidBox("INPT")}, false, {}, false},
        {"Er04 before an input type below 0", {{4, 26, "8"}, {4, 15, "0"}, {4, 5, "-1"}}, {Er04Box}, false, {},
         false},
    };
    // Every case reloads Nepric's file, and its validator runs with Timer1 set from TimerBefore.
    for (const PageCase& c : cases)
        ExpectCase(c, Run(Nepric, c.Edits, ValidateGrids4And5, c.TimerBefore));
}

}  // namespace
