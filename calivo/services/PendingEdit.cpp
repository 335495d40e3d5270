#include "calivo/services/PendingEdit.h"

#include "calivo/Unit1.h"
#include "calivo/common/EditState.h"

namespace {

// The shown grid an overlay editor lies over (it edits that grid's cell); 0 when none.
int GridUnder(const TWinControl* editor)
{
    const int x = editor->Left, y = editor->Top;
    for (int n = 1; n <= 27; ++n) {
        const TStringGrid* grid = Form1->Grid(n);
        if (grid->CanFocusNow() && x >= grid->Left && y >= grid->Top && x < grid->Left + grid->Width &&
            y < grid->Top + grid->Height)
            return n;
    }
    return 0;
}

// The grid whose page has the keyboard: the grid itself, or the one under the editor that has it.
int GridWithKeyboard()
{
    for (TWinControl* editor : {static_cast<TWinControl*>(Form1->ComboBox1), static_cast<TWinControl*>(Form1->Edit1)})
        if (editor->Visible && editor->Focused()) return GridUnder(editor);
    for (int n = 1; n <= 27; ++n)
        if (Form1->Grid(n)->CanFocusNow() && Form1->Grid(n)->Focused()) return n;
    return 0;
}

} // namespace

void HideOverlayEditor(TWinControl* editor)
{
    if (!editor->Visible) return;
    // Hidden with the keyboard, the editor would pass it on in tab order: to the device tabs, where
    // an arrow key connects to another controller. The grid under it holds the cell being edited.
    if (editor->Focused())
        if (const int n = GridUnder(editor)) Form1->Grid(n)->SetFocus();
    editor->Visible = false;
}

KeyboardOnPage::KeyboardOnPage() : grid_(Form1 ? GridWithKeyboard() : 0) {}

KeyboardOnPage::~KeyboardOnPage()
{
    if (!grid_ || !Form1 || GridWithKeyboard()) return;
    TStringGrid* back = Form1->Grid(grid_);
    for (int n = 1; n <= 27 && !back->CanFocusNow(); ++n) back = Form1->Grid(n);
    if (back->CanFocusNow()) back->SetFocus();
}

void DropPendingEdit()
{
    if (!Form1) return;
    HideOverlayEditor(Form1->ComboBox1);
    HideOverlayEditor(Form1->Edit1);
    EditGrid = 0;
    EditEditor = 0;   // no editor holds an edit
}
