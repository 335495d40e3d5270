/*
 * Links the overlay editors and the register link for the family C, E and F branches.
 * CurrentPendingEdit snapshots the editors and edit position, a family rule turns that into a
 * PendingEditCommit, and ApplyPendingEditCommit carries it out. ReadControllerRegisters gives
 * words only when the whole block answered.
 */
#include "calivo/writing/WriteBranchSupport.h"

#include "calivo/Unit1.h"
#include "calivo/common/EditState.h"
#include "calivo/editing/OverlayEditors.h"
#include "calivo/services/FormGridAccess.h"
#include "calivo/services/RegisterLink.h"

PendingEdit CurrentPendingEdit()
{
    PendingEdit edit;
    edit.ComboVisible = Form1->ComboBox1->Visible;
    edit.ComboItemIndex = Form1->ComboBox1->ItemIndex;
    edit.EditVisible = Form1->Edit1->Visible;
    edit.EditText = Form1->Edit1->Text;
    edit.Grid = EditGrid;
    edit.Col = EditCol;
    edit.Row = EditRow;
    return edit;
}

void ApplyPendingEditCommit(const PendingEditCommit& commit)
{
    // With no committed cell, only the named editors are hidden.
    if (commit.Commit) {
        FormGridAccess grids;
        grids.SetCell(commit.Commit->Grid, commit.Commit->Col, commit.Commit->Row, commit.Commit->Text);
    }
    if (commit.HideCombo)
        HideOverlayEditor(Form1->ComboBox1);
    if (commit.HideEdit)
        HideOverlayEditor(Form1->Edit1);
    if (!Form1->ComboBox1->Visible && !Form1->Edit1->Visible) {
        DropPendingEdit();
    } else {
        // Family C leaves an editor open over another grid; its edit is no longer pending.
        EditGrid = 0;
        EditEditor = 0;
    }
}

std::optional<std::vector<std::uint16_t>> ReadControllerRegisters(int start, int count)
{
    // The low byte of CurrentSlaveAddress, the same slave that WriteRun::Begin takes for its
    // requests.
    BlockAnswer answer = ReadBlock(CurrentSlaveAddress & 0xFF, start, count);
    if (!answer.Complete)
        return std::nullopt;
    return std::move(answer.Words);
}
