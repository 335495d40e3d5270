// The commit of a pending overlay edit by the write branches of families C, E and F.
#include <gtest/gtest.h>

#include "calivo/writing/rules/PendingEditCommit.h"

namespace {

// Builds an edit with only the list open, on the VALUE column (column 2) of a grid row. item is
// the chosen index, and -1 means nothing is chosen.
PendingEdit Combo(int grid, int row, int item)
{
    PendingEdit e;
    e.ComboVisible = true;
    e.ComboItemIndex = item;
    e.Grid = grid;
    e.Col = 2;
    e.Row = row;
    return e;
}

// Builds the same kind of edit for the text box, whose text is committed as it stands.
PendingEdit Edit(int grid, int row, const std::string& text)
{
    PendingEdit e;
    e.EditVisible = true;
    e.EditText = text;
    e.Grid = grid;
    e.Col = 2;
    e.Row = row;
    return e;
}

using Cell = PendingEditCommit::Cell;

// A chosen item commits its index as text, except that F turns item 10 on grid 23 row 8 into "12"
// and C turns item 8 on grid 8 row 16 into "20". With no item chosen nothing is committed, but the
// list is still hidden. F hides a list off its grids without committing it. E never commits grid
// 20's list, and its second variant drops grid 20 edits. C leaves an edit on grid 13 open.
TEST(PendingEditCommit, ByFamily)
{
    struct Case {
        const char* What;
        PendingEditCommit Result;
        std::optional<Cell> Commit;
        bool HideCombo;
        bool HideEdit;
    };
    const Case cases[] = {
        {"F combo", CommitPendingEditF(Combo(22, 9, 3)), Cell{22, 2, 9, "3"}, true, false},
        {"F A1FN item 10 is option 12", CommitPendingEditF(Combo(23, 8, 10)), Cell{23, 2, 8, "12"}, true, false},
        {"F A4FN item 9 stays 9", CommitPendingEditF(Combo(24, 2, 9)), Cell{24, 2, 2, "9"}, true, false},
        {"F item 10 elsewhere", CommitPendingEditF(Combo(23, 9, 10)), Cell{23, 2, 9, "10"}, true, false},
        {"F combo off its grids is hidden", CommitPendingEditF(Combo(16, 1, 2)), std::nullopt, true, false},
        {"F edit", CommitPendingEditF(Edit(27, 5, "12.5")), Cell{27, 2, 5, "12.5"}, false, true},
        {"E combo grid 19", CommitPendingEditE(Combo(19, 3, 1), false), Cell{19, 2, 3, "1"}, true, false},
        {"E combo grid 20 not committed", CommitPendingEditE(Combo(20, 3, 1), false), std::nullopt, true, false},
        {"E first variant edit grid 20", CommitPendingEditE(Edit(20, 17, "12.30"), false), Cell{20, 2, 17, "12.30"},
         false, true},
        {"E second variant drops grid 20", CommitPendingEditE(Edit(20, 17, "12.30"), true), std::nullopt, false, true},
        {"E no item chosen keeps the cell", CommitPendingEditE(Combo(16, 9, -1), true), std::nullopt, true, false},
        {"C no item chosen keeps the cell", CommitPendingEditC(Combo(8, 9, -1)), std::nullopt, true, false},
        {"C option 20", CommitPendingEditC(Combo(8, 16, 8)), Cell{8, 2, 16, "20"}, true, false},
        {"C item 8 elsewhere", CommitPendingEditC(Combo(8, 15, 8)), Cell{8, 2, 15, "8"}, true, false},
        {"C edit", CommitPendingEditC(Edit(9, 4, "7")), Cell{9, 2, 4, "7"}, false, true},
        {"C other grid stays open", CommitPendingEditC(Edit(13, 4, "7")), std::nullopt, false, false},
        {"C nothing open", CommitPendingEditC(PendingEdit{}), std::nullopt, false, false},
    };
    // Each case's commit and both hide flags must match.
    for (const Case& c : cases) {
        EXPECT_EQ(c.Result.Commit, c.Commit) << c.What;
        EXPECT_EQ(c.Result.HideCombo, c.HideCombo) << c.What;
        EXPECT_EQ(c.Result.HideEdit, c.HideEdit) << c.What;
    }
}

}  // namespace
