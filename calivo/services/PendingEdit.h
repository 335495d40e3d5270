#pragma once
// The pending overlay edit, as every command beside the cell selection must leave it.

class TWinControl;

// Hides both overlay editors (ComboBox1 and Edit1) and forgets the pending edit (EditGrid 0,
// EditEditor 0). Everything that hides the editors other than a cell selection calls it: a tab
// change, a rescan, Read Data, a failed connection check, the write and file commands once they
// have committed. Otherwise the next selection would write the old edit back over data read or
// loaded since.
void DropPendingEdit();

// Hides one overlay editor (ComboBox1 or Edit1) for a command. One that holds the keyboard hands
// it to the grid it lies over, so that the user is back on the cell they were editing when the
// command ends.
void HideOverlayEditor(TWinControl* editor);

// Keeps the keyboard on the parameter page across a command that hides and shows the page's
// grids (Open File, Compare File, ReScan). Hidden with the keyboard, a grid or editor passes it
// on in tab order, to the device tabs, where the next arrow key connects to another controller
// and reads over the page just shown. Taken where the command starts: when the keyboard was on a
// grid, or in an editor over one, and has left the page by the end, it goes back to that grid,
// or to the first grid shown when that one is gone. Elsewhere it is left alone.
class KeyboardOnPage {
public:
    KeyboardOnPage();
    ~KeyboardOnPage();
    KeyboardOnPage(const KeyboardOnPage&) = delete;
    KeyboardOnPage& operator=(const KeyboardOnPage&) = delete;

private:
    int grid_ = 0;
};
