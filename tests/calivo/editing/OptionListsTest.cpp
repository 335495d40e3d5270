// The option lists of the cell editor, one table per family: the row's NAME and the cells and
// model that govern it in, the exact list (or none: the edit box) out.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/editing/rules/OptionLists.h"
#include "tests/support/MemoryGrids.h"

namespace {

using List = std::optional<std::vector<std::string>>;
// An absent list means the row has no options and is typed into an edit box.
const List None = std::nullopt;

// One VALUE cell written before the lookup, such as a proportional band or an OUT2 setting that
// decides whether a row gets a list.
struct Cell {
    int Grid, Row;
    std::string Value;
};

// One lookup and its expected list; What is printed when the case fails.
struct Case {
    const char* What;
    int Grid;
    std::string Name;
    int Code;                 // model code (families A to E) or family number (family F)
    std::vector<Cell> Cells;  // governing VALUE cells
    List Expected;
};

// The catalogue is rebuilt before each test and reset after it. Changes made during a test, such
// as the count written into OptionTable6 at the end of FamilyF, therefore never reach the next
// test.
class OptionListsTest : public ::testing::Test {
protected:
    void SetUp() override { BuildOptionCatalogue(); }
    void TearDown() override { ResetOptionCatalogue(); }

    // Each call builds fresh grids, so the governing cells of one case are not there for the next.
    // Only the catalogue carries over from one case to the next.
    static List Run(const Case& c, bool familyF)
    {
        MemoryGrids grids;
        // The NAME row is fixed. The governing cells sit at their own rows (15, 18, 26), which are
        // the rows the lookups read.
        const int row = 5;
        grids.SetName(c.Grid, row, c.Name);
        for (const Cell& cell : c.Cells) grids.SetValue(cell.Grid, cell.Row, cell.Value);
        // Family F lookups take a family number in Code. The others take a model code.
        return familyF ? FamilyFOptionList(c.Grid, row, grids, c.Code) : OptionListForRow(c.Grid, row, grids, c.Code);
    }

    // Cases run in order within one test. A case can therefore show that an earlier list left
    // nothing behind, as the grid 4 OUT2 case does after grid 1 blanked three options.
    static void Check(const std::vector<Case>& cases, bool familyF)
    {
        for (const Case& c : cases) EXPECT_EQ(Run(c, familyF), c.Expected) << c.What;
    }
};

// The whole OUT2 list of families A and B, nine options in slots 0 to 8.
const std::vector<std::string> Out2AB = {"0  NONE", "1  TIMR", "2  DEHI", "3  DELO", "4  DBHI",
                                          "5  DBLO", "6  PVHI", "7  PVLO", "8  COOL"};
// Nineteen options. Slot 18, ALHY, is the one grid 5 blanks.
const std::vector<std::string> SelAB = {"0  NONE", "1  LOCK", "2  INPT", "3  UNIT",  "4  DP",
                                         "5  SHIF", "6  PB",   "7  TI",   "8  TD",    "9  O1HY",
                                         "10  CYC1", "11  OFST", "12  RR", "13  O2HY", "14  CYC2",
                                         "15  CPB", "16  DB",  "17  ADDR", "18  ALHY"};

// The list is taken by value, so the shared tables above stay whole. Slots are indexed without a
// bound check and must lie inside the list. For example, {{1, " "}} turns "1  TIMR" into " " and
// keeps the length at 9.
std::vector<std::string> With(std::vector<std::string> list, std::vector<std::pair<int, std::string>> changes)
{
    for (const auto& [slot, text] : changes) list[static_cast<std::size_t>(slot)] = text;
    return list;
}

// Families A and B are keyed by model code. For example, 1150 is read with grid 1 and 3350 with
// grids 4 and 5.
TEST_F(OptionListsTest, FamiliesAAndB)
{
    // OUT2 is blanked only on grid 1. O1FT gives a list only for the exact text "0", so "0.0"
    // stays typed.
    Check({
              {"grid 1 OUT2 keeps its length, options 1, 4, 5 blanked", 1, "OUT2", 1150, {},
               With(Out2AB, {{1, " "}, {4, " "}, {5, " "}})},
              // Grid 1 has blanked OUT2 just before: the family B list must not inherit it.
              {"grid 4 OUT2 is the whole list", 4, "OUT2", 3350, {}, Out2AB},
              {"O1FT with PB exactly 0 is a list", 1, "O1FT", 1150, {{1, 15, "0"}}, List({"0  OFF", "1  ON"})},
              {"O1FT with PB 0.0 is typed", 1, "O1FT", 1150, {{1, 15, "0.0"}}, None},
              {"O1FT with PB 10 is typed", 1, "O1FT", 1150, {{1, 15, "10"}}, None},
              {"grid 4 O1FT reads grid 4", 4, "O1FT", 3350, {{1, 15, "0"}, {4, 15, "3"}}, None},
              {"grid 4 O1FT list", 4, "O1FT", 3350, {{4, 15, "0"}}, List({"0  OFF", "1  ON"})},
              {"O2FT with OUT2 8 is typed", 2, "O2FT", 1150, {{1, 26, "8"}}, None},
              {"O2FT with OUT2 7 is a list", 2, "O2FT", 1150, {{1, 26, "7"}}, List({"0  ON", "1  OFF"})},
              {"O2FT with OUT2 9 is a list", 2, "O2FT", 1150, {{1, 26, "9"}}, List({"0  ON", "1  OFF"})},
              {"grid 5 O2FT reads grid 4", 5, "O2FT", 3350, {{4, 26, "8"}}, None},
              {"grid 5 SEL3 blanks ALHY", 5, "SEL3", 3350, {}, With(SelAB, {{18, " "}})},
              {"grid 2 SEL3 keeps ALHY", 2, "SEL3", 1150, {}, SelAB},
              {"lower case is no mnemonic", 1, "out2", 1150, {}, None},
              {"a trailing blank is no mnemonic", 1, "OUT2 ", 1150, {}, None},
              {"RESERVED is typed", 1, "RESERVED", 1150, {}, None},
          },
          false);
}

// Every count and text of a table, to show that building lists leaves the tables as built.
template <std::size_t N>
std::vector<std::string> Contents(const std::array<OptionEntry, N>& table)
{
    std::vector<std::string> out;
    // The mnemonic and count of each entry, then all its option texts. A change to any count or
    // text makes the result differ.
    for (const OptionEntry& e : table) {
        out.push_back(e.Mnemonic + "/" + std::to_string(e.OptionCount));
        out.insert(out.end(), e.Options.begin(), e.Options.end());
    }
    return out;
}

// The tables are snapshotted before any lookup and compared afterwards. Building lists must not
// write into them.
TEST_F(OptionListsTest, FamilyC)
{
    // Taken before the first lookup, so any later write shows up in the comparison at the end.
    const auto table1 = Contents(OptionTable1);
    const auto table2 = Contents(OptionTable2);
    // Up to model 100, slots 2 and 3 are blank and slot 8 carries the event input. Above 100, slot
    // 8 is blank instead. Model 100 itself gives this low list.
    const std::vector<std::string> in2Low = {"0  NONE", "1  CT",   " ",      " ",       "4  0-1V",
                                             "5  0-5V", "6  1-5V", "7  0-10", "20  EIFN"};
    const std::vector<std::string> in2High = {"0  NONE", "1  CT",   "2  4-20", "3  0-20", "4  0-1V",
                                              "5  0-5V", "6  1-5V", "7  0-10", " "};
    // The OUT2 case for model 150 follows the one for 350. This shows the blank left in slot 2 for
    // the larger model is gone.
    Check({
              {"IN2 below model 100", 8, "IN2", 50, {}, in2Low},
              {"IN2 above model 100", 8, "IN2", 150, {}, in2High},
              {"IN2 back at model 100", 8, "IN2", 100, {}, in2Low},
              {"OUT2 above model 300", 8, "OUT2", 350, {}, List({"0  NONE", "1  COOL", " ", "3  DCPS"})},
              // After the 350 list: the alarm output is back for a smaller model.
              {"OUT2 below model 200", 8, "OUT2", 150, {}, List({"0  NONE", "1  COOL", "2  AL2", "3  DCPS"})},
              {"DATA blanks XXXX on grid 8", 8, "DATA", 150, {}, List({" ", "1  8BIT"})},
              {"DATA keeps XXXX on grid 7", 7, "DATA", 150, {}, List({"0  XXXX", "1  8BIT"})},
              {"the last entry is not searched by grid 7", 7, "SEL5", 150, {}, None},
              {"the last entry is not searched by grid 8", 8, "SEL5", 150, {}, None},
          },
          false);
    // Grid 9 finds SEL5 in the last entry, OptionTable2[36]. The list is exactly as long as that
    // entry's OptionCount.
    EXPECT_EQ(Run({"the last entry is searched by grid 9", 9, "SEL5", 150, {}, None}, false)->size(),
              static_cast<std::size_t>(OptionTable2[36].OptionCount));
    // The event input line is the catalogue's own option 20, laid out as the other lines.
    EXPECT_TRUE(SameOptionText(in2Low[8], OptionTable2[11].Options[8]));
    // Whole texts are compared, so a prefix such as "2  4-2" does not match "2  4-20".
    EXPECT_FALSE(SameOptionText("2  4-20", "2  4-2"));
    // A blanked slot does not match the option it replaced.
    EXPECT_FALSE(SameOptionText(" ", "0  NONE"));
    // No list leaves a trace in the catalogue (the IN2 list of small models once set a count of
    // 21 into the ALMD entry of the family A and B table).
    EXPECT_EQ(Contents(OptionTable1), table1);
    // Both tables must be unchanged after every list above was built.
    EXPECT_EQ(Contents(OptionTable2), table2);
}

// AOFN gets a list only on grid 14 above model 500. DISP gets one only up to 500.
TEST_F(OptionListsTest, FamiliesDAndE)
{
    // Expected lists are cut from the catalogue entries themselves, so the tests follow any table
    // content.
    Check({
              {"AOFN is searched by grid 14 above 500", 14, "AOFN", 550, {}, List({"0  PV", "1  HSP1", "2  LSP1"})},
              {"AOFN is not searched by grid 13", 13, "AOFN", 550, {}, None},
              {"DISP is in the table up to 500", 13, "DISP", 250, {}, List(std::vector<std::string>(
                                                                          OptionTable3[12].Options.begin(),
                                                                          OptionTable3[12].Options.begin() + 3))},
              {"DISP is no option above 500", 13, "DISP", 550, {}, None},
              {"family E OUT3", 17, "OUT3", 3715, {}, List(std::vector<std::string>(
                                                          OptionTable5[8].Options.begin(),
                                                          OptionTable5[8].Options.begin() + 5))},
              {"grid 20 has no list", 20, "OUT3", 3715, {}, None},
          },
          false);
}

// The first count options of an entry, which is the list a model's count gives. Count must not
// exceed the entry's options.
std::vector<std::string> Slots(const OptionEntry& e, int count)
{
    return {e.Options.begin(), e.Options.begin() + count};
}

TEST_F(OptionListsTest, FamilyF)
{
    // SEL1 and SEL3 both start from this entry's first 34 options. Here a removed option keeps its
    // number with a trailing blank, such as "2 ", instead of becoming " ".
    const OptionEntry& sel = OptionTable6[26];
    const OptionEntry& a2fn = OptionTable6[15];
    const OptionEntry& e3fn = OptionTable6[54];
    // Code is the family number here. A number outside family F, such as 35, gives no list.
    Check({
              {"SEL3 for 62", 25, "SEL3", 62, {},
               With(Slots(sel, 34), {{2, "2 "}, {19, "19 "}, {20, "20 "}, {21, "21 "}, {33, "33 "}})},
              {"SEL1 for 22", 25, "SEL1", 22, {},
               With(Slots(sel, 34), {{2, "2 "}, {16, "16 "}, {17, "17 "}, {18, "18 "}, {19, "19 "},
                                     {20, "20 "}, {21, "21 "}, {32, "32 "}, {33, "33 "}})},
              {"SEL1 for 44 unchanged", 25, "SEL1", 44, {}, Slots(sel, 34)},
              {"DISP for 44 keeps PROF", 22, "DISP", 44, {}, Slots(OptionTable6[4], 5)},
              {"DISP for 42 leaves out PROF", 22, "DISP", 42, {}, Slots(OptionTable6[4], 4)},
              {"O1FT with PB exactly 0", 22, "O1FT", 42, {{22, 18, "0"}}, List({"0  OFF", "1  ON"})},
              {"O1FT with PB 5", 22, "O1FT", 42, {{22, 18, "5"}}, None},
              {"O1FT with PB 0.0", 22, "O1FT", 42, {{22, 18, "0.0"}}, None},
              {"A2FN for 73: all 17", 23, "A2FN", 73, {}, Slots(a2fn, 17)},
              {"A2FN for 72: no profile alarms", 23, "A2FN", 72, {}, Slots(a2fn, 15)},
              {"A4FN for 82", 24, "A4FN", 82, {}, Slots(OptionTable6[23], 13)},
              {"E4FN for 83: 14 items", 27, "E4FN", 83, {}, Slots(OptionTable6[55], 14)},
              {"E3FN for 83: 15 items", 27, "E3FN", 83, {}, Slots(e3fn, 15)},
              {"E3FN for 42: 14 items", 27, "E3FN", 42, {}, Slots(e3fn, 14)},
              {"E1FN for 23", 27, "E1FN", 23, {}, With(Slots(OptionTable6[52], 15), {{4, "4 "}, {5, "5 "}})},
              {"E2FN for 62", 27, "E2FN", 62, {}, With(Slots(OptionTable6[53], 15), {{5, "5 "}})},
              {"E5FN is found in grid 27", 27, "E5FN", 44, {}, Slots(OptionTable6[56], 14)},
              {"E5FN is not searched outside grid 27", 26, "E5FN", 44, {}, None},
              {"OFS2 for 23", 25, "OFS2", 23, {}, Slots(OptionTable6[39], 9)},
              {"OFS1 for 42", 25, "OFS1", 42, {}, Slots(OptionTable6[34], 3)},
              {"OFS3 for 72", 25, "OFS3", 72, {}, Slots(OptionTable6[41], 7)},
              {"OFS3 for 23 is typed", 25, "OFS3", 23, {}, None},
              {"OFS1 outside grid 25 is no option", 24, "OFS1", 42, {}, None},
              {"a family number outside family F", 22, "DISP", 35, {}, None},
          },
          true);
    // The model set-up's counts apply at once.
    OptionTable6[28].OptionCount = 35;
    // After entry 28's count is set to 35, the next SEL3 list has 35 options. The count is
    // therefore read at lookup time, and TearDown undoes the change.
    EXPECT_EQ(Run({"", 25, "SEL3", 62, {}, None}, true)->size(), 35u);
}

}  // namespace
