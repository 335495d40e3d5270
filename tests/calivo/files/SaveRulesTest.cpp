// The rules of Save File As: which model codes select which validator and which grids, how a
// captured row becomes its record's value, and the file name written.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "calivo/common/ConvertError.h"
#include "calivo/common/NumberText.h"
#include "calivo/files/rules/SaveRules.h"
#include "tests/support/MemoryGrids.h"

namespace {

TEST(SaveRules, ValidatorAndSectionOfEveryModelRange)
{
    struct Case {
        int code;
        SaveValidator validator;
        char family;  // '-' for no section
    } cases[] = {
        {0, SaveValidator::FamilyC, '-'},       // no model set up
        {1, SaveValidator::FamilyC, 'C'},       {150, SaveValidator::FamilyC, 'C'},
        {200, SaveValidator::FamilyC, 'C'},     {201, SaveValidator::FamilyDLow, 'D'},
        {299, SaveValidator::FamilyDLow, 'D'},  {300, SaveValidator::FamilyC, 'C'},
        {500, SaveValidator::FamilyC, 'C'},     {550, SaveValidator::FamilyDHigh, 'D'},
        {600, SaveValidator::None, '-'},        {601, SaveValidator::FamilyA, 'A'},
        {800, SaveValidator::FamilyA, 'A'},     // every family A code, new file or not
        {1500, SaveValidator::FamilyA, 'A'},    {1999, SaveValidator::FamilyA, 'A'},
        {2000, SaveValidator::None, '-'},       {2200, SaveValidator::None, 'F'},
        {2399, SaveValidator::None, 'F'},       {3000, SaveValidator::None, '-'},
        {3001, SaveValidator::FamilyB, 'B'},    {3315, SaveValidator::FamilyB, 'B'},
        {3500, SaveValidator::None, '-'},       {3550, SaveValidator::None, 'E'},
        {3650, SaveValidator::None, 'D'},       {3700, SaveValidator::None, '-'},
        {3715, SaveValidator::None, 'E'},       {3899, SaveValidator::None, 'E'},
        {3900, SaveValidator::None, '-'},       {4250, SaveValidator::None, 'F'},
        {4499, SaveValidator::None, 'F'},       {6215, SaveValidator::None, 'F'},
        {8599, SaveValidator::None, 'F'},       {9000, SaveValidator::None, '-'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaveValidatorFor(c.code), c.validator) << c.code;
        const SaveSection* s = SaveSectionFor(c.code);
        EXPECT_EQ(s ? s->Family : '-', c.family) << c.code;
    }
}

// A table whose every record has a name and a value of its own, and cells that read 1000 plus
// the grid's row number unless a case says otherwise.
class Capture : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (std::size_t i = 0; i < Table.size(); ++i) {
            Table[i].SetNameText("P" + std::to_string(i));
            Table[i].Value = -static_cast<double>(i);
        }
    }
    ParameterImage Run(int modelCode, std::int32_t packedDate = 0)
    {
        const SaveSection* section = SaveSectionFor(modelCode);
        EXPECT_NE(section, nullptr);
        MemoryGrids grids;
        for (int g = 1; g <= 27; ++g)
            for (int r = 1; r <= 27; ++r) grids.SetValue(g, r, IntToStr(g * 100 + r));
        for (const auto& [cell, text] : Cells) grids.SetValue(cell.first, cell.second, text);
        return CaptureSaveImage(*section, Table, grids, packedDate);
    }
    ParameterImage Table{};
    std::map<std::pair<int, int>, std::string> Cells;
};

TEST_F(Capture, EachFamilyTakesItsRowsIntoTheirRecords)
{
    struct Case {
        int code;
        std::vector<std::pair<int, double>> taken;  // record, value from its cell
        std::vector<int> kept;                      // records left as the table holds them
    } cases[] = {
        {6215, {{1, 2201}, {27, 2227}, {28, 2301}, {135, 2627}, {136, 2701}, {156, 2721}}, {0, 157, 159}},
        {1150, {{1, 101}, {28, 201}, {55, 301}, {58, 304}, {61, 307}, {79, 325}}, {0, 59, 60, 80}},
        {3315, {{1, 401}, {54, 527}, {55, 601}, {79, 625}}, {59, 60, 80}},
        {3715, {{1, 1601}, {80, 1826}, {82, 1901}, {144, 2109}}, {81, 145, 149}},
        {250, {{1, 1301}, {54, 1427}, {55, 1501}, {66, 1512}}, {67, 80}},
        {150, {{1, 701}, {108, 1027}, {135, 1127}, {149, 1214}}, {0, 150}},
    };
    for (const Case& c : cases) {
        const ParameterImage image = Run(c.code);
        for (auto [record, value] : c.taken)
            EXPECT_EQ(image[static_cast<std::size_t>(record)].Value, value) << c.code << " record " << record;
        for (int record : c.kept)
            EXPECT_EQ(image[static_cast<std::size_t>(record)].Value, -record) << c.code << " record " << record;
    }
}

TEST_F(Capture, ReservedBplsAndDateRows)
{
    Table[3].SetNameText("RESERVED");  // grid 7 row 3
    Cells[{7, 3}] = "55";
    Table[52].SetNameText("O1FT");  // grid 8 row 25
    Cells[{8, 25}] = "BPLS";
    Table[56].SetNameText("O2FT");  // grid 9 row 2
    Cells[{9, 2}] = "BPLS";
    Table[30].SetNameText("O2FT");  // grid 8 row 3: an O2FT outside its grid reads as text
    Cells[{8, 3}] = "12.5";
    Table[128].SetNameText("DATE");  // grid 11 row 20: the packed date, whatever the cell shows
    Cells[{11, 20}] = "10.3.14";
    const ParameterImage image = Run(150, 3795);
    EXPECT_EQ(image[3].Value, -3);
    EXPECT_EQ(image[52].Value, -0.1);
    EXPECT_EQ(image[56].Value, -0.1);
    EXPECT_EQ(image[30].Value, 12.5);
    EXPECT_EQ(image[128].Value, 3795);
    // Only the Value changes; every other field is the table's.
    EXPECT_EQ(image[52].NameString(), "O1FT");
}

TEST_F(Capture, BplsOfAnotherNameOrAnyOtherTextIsNotANumber)
{
    Table[20].SetNameText("PB");  // grid 1 row 20, not a BPLS mnemonic
    Cells[{1, 20}] = "BPLS";
    EXPECT_THROW(Run(1150), EConvertError);
    Cells[{1, 20}] = " ";  // a blank cell (a cleared grid)
    EXPECT_THROW(Run(1150), EConvertError);
    Cells[{1, 20}] = "1e2";
    EXPECT_EQ(Run(1150)[20].Value, 100);
}

TEST(SaveRules, TargetAndProtectedNames)
{
    struct Case {
        const char* chosen;
        const char* target;
        bool protectedName;
    } cases[] = {
        {"/home/u/set1", "/home/u/set1.set", false},
        {"/home/u/set1.set", "/home/u/set1.set", false},
        {"/home/u/set1.SET", "/home/u/set1.SET.set", false},
        {"/home/u/old.settings/set1", "/home/u/old.settings/set1", false},
        {"/home/u/defaults/a.set", "/home/u/defaults/a.set", true},
        {"/home/u/Default/a.set", "/home/u/Default/a.set", false},
        {"/opt/calivo/default-Tervin(oC).set", "/opt/calivo/default-Tervin(oC).set", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaveTargetName(c.chosen), c.target) << c.chosen;
        EXPECT_EQ(IsProtectedSaveName(c.chosen), c.protectedName) << c.chosen;
    }
}

}  // namespace
