#pragma once
// How each write branch of families C, E and F commits the edit still open in an overlay
// editor before it reads the grids. Unlike a cell selection, a write decides by which editor is
// still visible; each family has its own grids and exceptions.
#include <optional>
#include <string>

// The overlay editors as the write finds them.
struct PendingEdit {
    bool ComboVisible = false;
    int ComboItemIndex = -1;   // -1: no item selected
    bool EditVisible = false;
    std::string EditText;
    int Grid = 0;              // EditGrid (0: none)
    int Col = 0;
    int Row = 0;
};

// A combo box with no item chosen commits nothing: -1 is no option, and the cell keeps its value.
//
// What to do: the text for cell (Col, Row) of Grid, if any, and which editors to hide.
struct PendingEditCommit {
    struct Cell {
        int Grid;
        int Col;
        int Row;
        std::string Text;
        bool operator==(const Cell&) const = default;
    };
    std::optional<Cell> Commit;
    bool HideCombo = false;
    bool HideEdit = false;
    bool operator==(const PendingEditCommit&) const = default;
};

// Family F: grids 22 to 27. The option lists of A1FN (grid 23 row 8) and A4FN (grid 24 row 2)
// have no options 10 and 11, so an item above 9 stands for the option item + 2. Both editors
// are hidden whatever grid they were on.
PendingEditCommit CommitPendingEditF(const PendingEdit& edit);

// Family E: the combo box commits into grids 16 to 19; the edit box into 16 to 20, or 16 to 19
// when `noGrid20` (the second variant and Write Multiple's run drop a text pending in grid 20).
// Both editors are hidden.
PendingEditCommit CommitPendingEditE(const PendingEdit& edit, bool noGrid20);

// Family C: only grids 7 to 9, from the combo box when it is visible (item 8 of grid 8 row 16 is
// the option 20), else from the edit box; that editor is hidden. A pending edit on another grid
// is not committed and its editor stays visible.
PendingEditCommit CommitPendingEditC(const PendingEdit& edit);
