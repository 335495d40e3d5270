// The "Profiler Editor" command: the profile editor for the profile models, the program editor
// for the program models.
#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/link/LinkState.h"
#include "calivo/services/CommandSequence.h"

void TForm1::RumvelSivlan1Click(TObject*)
{
    // The editors talk to the connected controller from the moment they open.
    if (CommandSequence::AnyRunning()) return;
    const int code = ModelCode;
    if ((code >= 3501 && code <= 3599) || (code >= 3701 && code <= 3899)) {
        Form7->ShowModal();
    } else if ((code >= 4401 && code <= 4499) || (code >= 7301 && code <= 7399) || (code >= 8401 && code <= 8599)) {
        Form8->ShowModal();
    } else {
        MessageBox(nullptr, "You select Controller not support Profiler!", "Mismatch!", MB_OK | MB_ICONERROR);
    }
}
