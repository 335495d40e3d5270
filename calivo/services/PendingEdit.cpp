#include "calivo/services/PendingEdit.h"

#include "calivo/Unit1.h"
#include "calivo/common/EditState.h"

void DropPendingEdit()
{
    if (!Form1) return;
    Form1->ComboBox1->Visible = false;
    Form1->Edit1->Visible = false;
    EditGrid = 0;
    EditEditor = 0;   // no editor holds an edit
}
