// Validators of families C and D over the grids of a running program, on the models' default
// pages with a few cells changed.
#include "tests/calivo/editing/ValidationFixture.h"

namespace {

class FamilyCValidation : public ValidationTest {};
class FamilyDValidation : public ValidationTest {};

// Boxes are compared whole, so this text must match the shown box character for character.
const std::string Er01Box =
    "Er01: Er01: Illegal setup values used: PV1 is used forboth PVMD and SPMD that is meaningless for "
    "control. Please do the corrective action.";
// The caption of this box is "Error!", and its text starts "Error: ".
const std::string PvInputTypeBox =
    "Error!: Error: Illegal setup values used: Input types of IN1 and IN2 are different while PVMD is "
    "selected for P1-2 or P2-1. Please do the corrective action.";

TEST_F(FamilyCValidation, DefaultPagesOfEveryModelPass)
{
    // The four family C models carry model codes 50, 150, 350 and 450.
    for (const FamilyModel& m : {Quenta, Morvik, Felwin, Gorvan}) {
        // Timer1 starts on, so each default page must also switch it off and clear
        // RevalidateOnSelect.
        const auto out = Run(m, {}, ValidateGrids7To9, true);
        EXPECT_TRUE(out.Result) << m.Model;
        EXPECT_EQ(out.Boxes, std::vector<std::string>{}) << m.Model;
        EXPECT_EQ(out.Flagged, std::vector<int>{}) << m.Model;
        EXPECT_FALSE(out.Timer) << m.Model;
        EXPECT_EQ(RevalidateOnSelect, 0) << m.Model;
    }
}

TEST_F(FamilyCValidation, PagesGiveTheirMessagesFlagsAndBlink)
{
    // Family C rules depend on the model code, so each case carries its own model. WithCode keeps
    // the model's file but changes the code the validator sees.
    struct ModelCase {
        FamilyModel Model;
        PageCase Case;
    };
    // Grid 7 row r is record r, grid 8 row r is 27 + r and grid 9 row r is 54 + r, so IN2 in grid
    // 8 row 16 is 43 and grid 9 row 4 is 58. Code 100 is the boundary of both IN2 rules: 50
    // refuses 4-20, 150 refuses EIFN, and 100 takes neither. The Er01 case keeps flag 30 but
    // leaves Timer1 off.
    const std::vector<ModelCase> cases = {
        {Quenta, {"IN2 4-20 is not offered below model 100", {{8, 16, "2"}}, {}, false, {43}, true}},
        {Morvik, {"IN2 4-20 is offered above model 100", {{8, 16, "2"}}, {}, true, {}, false}},
        {Morvik, {"IN2 EIFN is not offered above model 100", {{8, 16, "20"}}, {}, false, {43}, true}},
        {WithCode(Morvik, 100), {"model 100 takes neither IN2 rule", {{8, 16, "20"}}, {}, true, {}, false}},
        {WithCode(Quenta, 100), {"model 100 takes neither IN2 rule", {{8, 16, "3"}}, {}, true, {}, false}},
        {Quenta, {"DATA XXXX is flagged on every model", {{8, 3, "0"}}, {}, false, {30}, true}},
        {Felwin, {"DATA XXXX is flagged on every model", {{8, 3, "0"}}, {}, false, {30}, true}},
        {Felwin, {"OUT2 AL2 is not offered above model 300", {{8, 27, "2"}, {9, 7, "1"}}, {}, false, {54}, true}},
        {Morvik, {"OUT2 AL2 is offered below model 300", {{8, 27, "2"}, {9, 7, "1"}}, {}, true, {}, false}},
        {Morvik, {"a device rule keeps the option flags but starts no blink",
                  {{8, 3, "0"}, {9, 12, "0"}, {9, 15, "3"}}, {Er01Box}, false, {30}, false}},
        {Morvik, {"BPLS in the O1FT row is neither parsed nor tested", {{8, 25, "BPLS"}}, {}, true, {}, false}},
        {Morvik, {"BPLS in the O2FT row is neither parsed nor tested", {{9, 2, "BPLS"}}, {}, true, {}, false}},
        {Morvik, {"BPLS elsewhere is not a number", {{7, 1, "BPLS"}}, {NotValidBox("SP1")}, false, {}, false}},
        {Morvik, {"grid 9 row 21 is not parsed", {{9, 21, "abc"}}, {}, true, {}, false}},
        {Morvik, {"grid 9 row 20 is parsed", {{9, 20, "abc"}}, {NotValidBox("SEL5")}, false, {}, false}},
        {Morvik, {"grid 9 row 5 is not tested", {{9, 5, "99"}}, {}, true, {}, false}},
        {Morvik, {"grid 9 row 4 is tested", {{9, 4, "99"}}, {}, false, {58}, true}},
        {Morvik, {"set point 1 follows the page's set-point limits", {{8, 14, "0"}, {8, 15, "500"}, {7, 1, "500"}},
                  {}, true, {}, false}},
        {Morvik, {"set point 1 above the page's high limit", {{8, 14, "0"}, {8, 15, "500"}, {7, 1, "500.1"}},
                  {}, false, {1}, true}},
        {Morvik, {"a PV rule refuses different input types", {{9, 12, "2"}, {8, 9, "11"}, {8, 16, "3"}},
                  {PvInputTypeBox}, false, {}, false}},
        // Settings that no option has are refused instead of naming no table record or unit.
        {Morvik, {"IN1 with a fraction is refused", {{8, 9, "1.5"}}, {NotValidBox("IN1")}, false, {}, false}},
        {Morvik, {"IN1 beyond the input range table is refused", {{8, 9, "25"}}, {NotValidBox("IN1")}, false, {}, false}},
        {Morvik, {"PVMD naming no input is refused", {{9, 12, "-1"}}, {NotValidBox("PVMD")}, false, {}, false}},
        {Morvik, {"IN1U with a fraction is refused", {{8, 10, "0.5"}}, {NotValidBox("IN1U")}, false, {}, false}},
    };
    // Each case reloads its own model's table, so the record 15 change from a low code does not
    // reach the next case.
    for (const ModelCase& mc : cases)
        ExpectCase(mc.Case, Run(mc.Model, mc.Case.Edits, ValidateGrids7To9, mc.Case.TimerBefore));
}

TEST_F(FamilyCValidation, AReservedRowMustHoldANumber)
{
    // Tweak runs after the file is loaded and before DefaultPage reads the names. Record 26's NAME
    // is therefore shown as RESERVED.
    Tweak = [] { ParameterTable[26].SetNameText("RESERVED"); };
    // An empty VALUE in that row must still be refused with a box naming RESERVED.
    const auto out = Run(Morvik, {{7, 26, ""}}, ValidateGrids7To9);
    EXPECT_EQ(out.Boxes, std::vector<std::string>{NotValidBox("RESERVED")});
    EXPECT_FALSE(out.Result);
}

TEST_F(FamilyCValidation, LowModelsRenameRecord15FromTheNextValidationOn)
{
    // Model 139: the first validation still tests DB against its own limits.
    const auto first = Run(WithCode(Morvik, 139), {{7, 15, "500"}}, ValidateGrids7To9);
    // DB 500 is still measured against the file's own limits on this first run, and entry 15 is
    // flagged.
    EXPECT_EQ(first.Flagged, std::vector<int>{15});
    // After the run, record 15 has been renamed and given the range -2000 to 65535.
    EXPECT_EQ(ParameterTable[15].NameString(), "RESERVED");
    EXPECT_EQ(ParameterTable[15].MinValue, -2000);
    EXPECT_EQ(ParameterTable[15].MaxValue, 65535);
    // The grid's NAME column is not changed, and the next validation uses the new limits.
    EXPECT_EQ(std::string(Form1->StringGrid7->Cells[1][15]), "DB");
    // Validate runs again without reloading, on the same grids and the changed table. Now 500 lies
    // within -2000 to 65535 and passes.
    EXPECT_TRUE(Validate(PageFamily::C, ValidateGrids7To9).Result);

    // Arrange reloads the file. With code 140 the validator leaves record 15 as DB.
    Run(WithCode(Morvik, 140), {}, ValidateGrids7To9);
    EXPECT_EQ(ParameterTable[15].NameString(), "DB");
}

TEST_F(FamilyCValidation, SettingsAndSensorScaleComeFromThePage)
{
    // The settings are cleared, and ModelRegister is preset to 777, to show that the validator
    // writes only the fields the page gives.
    FamilyCSettings = {};
    FamilyCSettings.ModelRegister = 777;
    // IN1 (grid 8 row 9) 3, IN2 (8, 16) 1, PVMD (9, 12) 0, (8, 6) 2, (8, 11) 1, (8, 18) 2, (9, 4)
    // 6 and (9, 7) 7 map onto the fields checked below. Grid 8 rows 12 and 13 get 5 and 7 so that
    // their rewrite can be seen.
    Run(Morvik, {{8, 9, "3"}, {8, 16, "1"}, {9, 12, "0"}, {8, 6, "2"}, {8, 11, "1"}, {8, 18, "2"},
                 {9, 4, "6"}, {9, 7, "7"}, {8, 12, "5"}, {8, 13, "7"}},
        ValidateGrids7To9);
    EXPECT_EQ(FamilyCSettings.In1Type, 3);
    EXPECT_EQ(FamilyCSettings.In2Type, 1);
    EXPECT_EQ(FamilyCSettings.PvMode, 0);
    EXPECT_EQ(FamilyCSettings.AoFunction, 2);
    EXPECT_EQ(FamilyCSettings.Dp1, 1);
    EXPECT_EQ(FamilyCSettings.Dp2, 2);
    EXPECT_EQ(FamilyCSettings.A1Function, 6);
    EXPECT_EQ(FamilyCSettings.A2Function, 7);
    EXPECT_EQ(FamilyCSettings.ModelRegister, 777);
    // A sensor on input 1 has the fixed input scale 0 to 28.
    EXPECT_EQ(std::string(Form1->StringGrid8->Cells[2][12]), "0");
    // Input type 3 is a sensor, so the validator overwrote 5 and 7 in the grid with 0 and 28.
    EXPECT_EQ(std::string(Form1->StringGrid8->Cells[2][13]), "28");
}

TEST_F(FamilyCValidation, TheLabelIsLeftForTheBlinkToHide)
{
    // Grid 8 row 3 at 0 is a value that fails, so this page does not pass.
    Arrange(Morvik, {{8, 3, "0"}});
    Form1->OutOfRangeLabel->Visible = true;
    Validate(PageFamily::C, ValidateGrids7To9);
    // A failing family C page leaves the label shown. Only a passing page hides it, as the family
    // A test checks.
    EXPECT_TRUE(Form1->OutOfRangeLabel->Visible);
}

TEST_F(FamilyDValidation, PagesGiveTheirMessagesFlagsAndBlink)
{
    // A linear input with two decimals: span -128.8 to 235.2.
    const std::vector<CellEdit> linear2{{13, 10, "13"}, {13, 12, "2"}, {13, 14, "100"}, {14, 2, "-100"},
                                        {14, 3, "200"},  {14, 4, "-100"}, {14, 5, "200"}};
    // Later edits are appended, so they override the base edits of the same cell when the page is
    // applied.
    const auto with = [](std::vector<CellEdit> edits, std::vector<CellEdit> more) {
        edits.insert(edits.end(), more.begin(), more.end());
        return edits;
    };
    // This is linear input 13 with RESO 0. Grid 13 row 21 and grid 14 row 20 are also set to 1.
    const std::vector<CellEdit> linear0{{13, 10, "13"}, {13, 12, "0"}, {13, 21, "1"}, {14, 20, "1"}};

    // Grid 13 row r is record r and grid 14 row r is 27 + r, so grid 14 rows 2 and 3 are entries
    // 29 and 30. The settings rows (INPT, UNIT, RESO) are parsed before the other cells, so their
    // boxes come first. PV.HI must parse but has no limit test.
    const std::vector<PageCase> cases = {
        {"the default page passes", {}, {}, true, {}, false, true},
        {"PTJS is a sensor: RESO 2 is flagged", {{13, 10, "12"}, {13, 12, "2"}}, {}, false, {12}, true},
        {"PTJS in °C: row 4 up to 2512", {{13, 10, "12"}, {13, 4, "2512"}}, {}, true, {}, false},
        {"PTJS in °C: row 4 above 2512", {{13, 10, "12"}, {13, 4, "2513"}}, {}, false, {4}, true},
        {"input 13 is linear", linear2, {}, true, {}, false},
        {"linear, RESO 2: row 4 above 235.2", with(linear2, {{13, 4, "235.3"}}), {}, false, {4}, true},
        {"linear, RESO 0: row 4 accepts -11128", with(linear0, {{13, 4, "-11128"}}), {}, true, {}, false},
        {"linear, RESO 0: row 4 accepts 25280", with(linear0, {{13, 4, "25280"}}), {}, true, {}, false},
        {"linear, RESO 0: row 4 refuses 25281", with(linear0, {{13, 4, "25281"}}), {}, false, {4}, true},
        {"any unit but 0 is °F: row 4 up to 4553", {{13, 11, "2"}, {13, 4, "4553"}}, {}, true, {}, false},
        {"any unit but 0 is °F: row 4 above 4553", {{13, 11, "2"}, {13, 4, "4554"}}, {}, false, {4}, true},
        {"a low limit above its high limit", {{14, 2, "300"}, {14, 3, "200"}}, {}, false, {2, 29, 30}, true},
        {"PV.HI is never tested", {{13, 8, "99999"}}, {}, true, {}, false},
        {"PV.HI must be a number", {{13, 8, ""}}, {NotValidBox("PV.HI")}, false, {}, false},
        {"grid 14 row 25 is not read", {{14, 25, "abc"}}, {}, true, {}, false},
        // The settings are read before the parse pass, so they are checked first.
        {"UNIT that is not a whole number", {{13, 11, "x"}, {13, 3, ""}}, {NotValidBox("UNIT")}, false, {}, false},
        {"RESO with a fraction", {{13, 12, "1.5"}}, {NotValidBox("RESO")}, false, {}, false},
        {"INPT that is not a number", {{13, 10, ""}}, {NotValidBox("INPT")}, false, {}, false},
        {"°F linear RESO without decimals is refused", with(linear2, {{13, 11, "1"}, {13, 12, "5"}}),
         {NotValidBox("RESO")}, false, {}, false},
        {"°C linear RESO without a row keeps the limits", with(linear2, {{13, 12, "5"}}), {}, false, {12}, true},
    };
    // Family D runs on both Dassen (code 250) and Pardox (code 550).
    for (const FamilyModel& m : {Dassen, Pardox}) {
        // Each case must give the same outcome under both family D validators, so every case is
        // checked four times.
        for (bool (*validator)() : {ValidateGrids13And14Low, ValidateGrids13And14High}) {
            for (const PageCase& c : cases)
                ExpectCase(c, Run(m, c.Edits, validator, c.TimerBefore));
        }
    }
}

}  // namespace
