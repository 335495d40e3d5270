#include "calivo/services/PendingEdit.h"

#include "calivo/Unit1.h"
#include "calivo/common/EditState.h"

void HideOverlayEditor(TWinControl* editor)
{
    if (!editor->Visible) return;
    // Hidden with the keyboard, the editor would pass it on in tab order: to the device tabs, where
    // an arrow key connects to another controller. The grid under it holds the cell being edited.
    if (editor->Focused()) {
        const int x = editor->Left, y = editor->Top;
        for (int n = 1; n <= 27; ++n) {
            TStringGrid* grid = Form1->Grid(n);
            if (!grid->CanFocusNow() || x < grid->Left || y < grid->Top || x >= grid->Left + grid->Width ||
                y >= grid->Top + grid->Height)
                continue;
            grid->SetFocus();
            break;
        }
    }
    editor->Visible = false;
}

void DropPendingEdit()
{
    if (!Form1) return;
    HideOverlayEditor(Form1->ComboBox1);
    HideOverlayEditor(Form1->Edit1);
    EditGrid = 0;
    EditEditor = 0;   // no editor holds an edit
}
