/*
 * Decides which cell a still-open combo or edit box commits and which editors to hide, without
 * touching any grid. F and E look at the combo and then the edit box, so when both are visible the
 * edit text replaces the combo's commit. C looks at one editor only, preferring the combo.
 */
#include "calivo/writing/rules/PendingEditCommit.h"

namespace {

bool Within(int x, int low, int high) { return x >= low && x <= high; }

PendingEditCommit::Cell CellOf(const PendingEdit& edit, std::string text)
{
    return {edit.Grid, edit.Col, edit.Row, std::move(text)};
}

}  // namespace

PendingEditCommit CommitPendingEditF(const PendingEdit& edit)
{
    PendingEditCommit result;
    if (edit.ComboVisible) {
        // Item -1 commits nothing, but the combo is still hidden.
        if (Within(edit.Grid, 22, 27) && edit.ComboItemIndex >= 0) {
            int option = edit.ComboItemIndex;
            // For these two cells item 10 commits "12", while item 9 stays "9".
            const bool skipsTenAndEleven = edit.Col == 2 && ((edit.Grid == 23 && edit.Row == 8) ||
                                                              (edit.Grid == 24 && edit.Row == 2));
            if (skipsTenAndEleven && option > 9)
                option += 2;
            result.Commit = CellOf(edit, std::to_string(option));
        }
        result.HideCombo = true;
    }
    if (edit.EditVisible) {
        // This overwrites any combo commit made just above.
        if (Within(edit.Grid, 22, 27))
            result.Commit = CellOf(edit, edit.EditText);
        result.HideEdit = true;
    }
    return result;
}

PendingEditCommit CommitPendingEditE(const PendingEdit& edit, bool noGrid20)
{
    PendingEditCommit result;
    if (edit.ComboVisible) {
        if (Within(edit.Grid, 16, 19) && edit.ComboItemIndex >= 0)
            result.Commit = CellOf(edit, std::to_string(edit.ComboItemIndex));
        result.HideCombo = true;
    }
    if (edit.EditVisible) {
        // With noGrid20 an edit on grid 20 is hidden but not committed.
        if (Within(edit.Grid, 16, noGrid20 ? 19 : 20))
            result.Commit = CellOf(edit, edit.EditText);
        result.HideEdit = true;
    }
    return result;
}

PendingEditCommit CommitPendingEditC(const PendingEdit& edit)
{
    PendingEditCommit result;
    // Nothing is hidden here either, so the editor stays open.
    if ((!edit.ComboVisible && !edit.EditVisible) || !Within(edit.Grid, 7, 9))
        return result;
    if (edit.ComboVisible) {
        // Item 8 of this cell commits "20" instead of "8".
        const bool option20 = edit.Grid == 8 && edit.Row == 16 && edit.ComboItemIndex == 8;
        if (edit.ComboItemIndex >= 0)
            result.Commit = CellOf(edit, option20 ? "20" : std::to_string(edit.ComboItemIndex));
        result.HideCombo = true;
    } else {
        result.Commit = CellOf(edit, edit.EditText);
        result.HideEdit = true;
    }
    return result;
}
