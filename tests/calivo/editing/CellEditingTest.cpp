// The per-grid rules of the cell editor: which rows open what, the item a list opens on, the
// text a choice commits, and which family F rows may be edited at all.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "calivo/common/ConvertError.h"
#include "calivo/common/ParameterRecord.h"
#include "calivo/editing/rules/CellEditing.h"
#include "tests/support/MemoryGrids.h"

namespace {

TEST(CellEditingRules, ListItemsAndTheValuesTheyStandFor)
{
    struct Case {
        int Grid, Row;
        const char* Name;
        const char* Value;  // the cell's text when the list opens
        int Count;          // items in the list
        int Opens;          // item shown when the list opens (-1: none chosen)
        int Picked;         // item then picked
        std::optional<std::string> Commits;
    } cases[] = {
        {1, 4, "INPT", "3", 18, 3, 5, "5"},
        {1, 20, "O1FT", "1", 2, 1, 0, "0"},
        {1, 20, "O1FT", "BPLS", 2, 0, 1, "1"},
        {2, 10, "O2FT", "37", 2, 0, 0, "0"},
        {4, 20, "O1FT", "-0.1", 2, 0, 0, "0"},
        {8, 16, "IN2", "20", 9, 8, 8, "20"},
        {8, 16, "IN2", "3", 9, 3, 3, "3"},
        {8, 15, "OUT2", "20", 4, -1, -1, std::nullopt},  // no item 20: the cell keeps its text
        {23, 12, "A1FN", "14", 15, 12, 10, "12"},
        {23, 12, "A1FN", "7", 15, 7, 7, "7"},
        {24, 3, "A4FN", "16", 15, 14, 14, "16"},
        {23, 16, "A2FN", "14", 17, 14, 10, "10"},        // A2FN lists 0 to 16 without a gap
        {22, 5, "DISP", "-1", 5, -1, 7, std::nullopt},   // an index past the list commits nothing
        {25, 9, "SEL3", "19", 35, 19, 19, "19"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Grid) + " " + c.Name + " " + c.Value);
        EXPECT_EQ(OpeningItem(c.Grid, c.Row, c.Name, c.Value, c.Count), c.Opens);
        EXPECT_EQ(ListChoiceText(c.Grid, c.Row, c.Name, c.Picked, c.Count), c.Commits);
    }
    // A value that is no whole number stops the selection with the conversion error.
    EXPECT_THROW(OpeningItem(1, 4, "INPT", "1.5", 18), EConvertError);
    EXPECT_THROW(OpeningItem(22, 5, "DISP", " ", 5), EConvertError);
}

TEST(CellEditingRules, RowsThatOpenNothing)
{
    using RS = RowSelection;
    struct Case {
        int Grid, Row, Code;
        RowSelection Expected;
    } cases[] = {
        {1, 12, 1150, RS::AskList},       {2, 26, 1150, RS::OpensNothing}, {5, 27, 3350, RS::OpensNothing},
        {9, 20, 150, RS::AskList},        {9, 21, 150, RS::OpensNothing},  {13, 7, 250, RS::Ignored},
        {13, 17, 550, RS::Ignored},       {13, 9, 250, RS::AskList},       {14, 25, 250, RS::OpensNothing},
        {16, 4, 3715, RS::ListOrNothing}, {16, 5, 3715, RS::AskList},      {17, 20, 3850, RS::ListOrNothing},
        {17, 20, 3715, RS::AskList},      {17, 26, 3550, RS::ListOrNothing}, {17, 26, 3715, RS::AskList},
        {17, 24, 3715, RS::ListOrNothing}, {18, 1, 3550, RS::ListOrNothing}, {18, 1, 3850, RS::AskList},
        {18, 14, 3850, RS::ListOrNothing}, {18, 14, 3715, RS::AskList},   {19, 10, 3550, RS::ListOrNothing},
        {19, 10, 3850, RS::AskList},      {19, 23, 3715, RS::ListOrNothing}, {20, 16, 3715, RS::EditBox},
        {20, 21, 3715, RS::OpensNothing}, {3, 4, 1150, RS::Ignored},       {22, 4, 6215, RS::AskList},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowSelectionOf(c.Grid, c.Row, c.Code), c.Expected) << c.Grid << " row " << c.Row << " " << c.Code;

    EXPECT_TRUE(RowTakesNoEdit(17, 5));
    EXPECT_TRUE(RowTakesNoEdit(16, 4));
    EXPECT_FALSE(RowTakesNoEdit(17, 7));
    EXPECT_FALSE(RowTakesNoEdit(20, 18));
}

TEST(CellEditingRules, FamilyFRowsThatTakeNoEditor)
{
    ResetParameterTable();
    ParameterTable[6].SetAccess("R");   // register 5
    ParameterTable[7].SetAccess("RW");  // register 6
    MemoryGrids grids;
    struct Case {
        const char* Addr;
        const char* Name;
        bool Editable;
    } cases[] = {
        {"6", "OUT1", true},    {"5", "STAT", false},   {"6", "RESVD", false}, {" ", " ", false},
        {"", "OUT1", false},    {"158", "OUT1", true},  {"159", "OUT1", false}, {"999", "OUT1", false},
        {"-1", "OUT1", false},  {"6x", "OUT1", false},
    };
    for (const Case& c : cases) {
        grids.SetAddr(22, 3, c.Addr);
        grids.SetName(22, 3, c.Name);
        EXPECT_EQ(FamilyFRowEditable(22, 3, grids), c.Editable) << "'" << c.Addr << "' " << c.Name;
    }
    ResetParameterTable();
}

}  // namespace
