#include "tests/support/ProgramState.h"

#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/editing/EditState.h"
#include "calivo/link/Branding.h"
#include "calivo/link/LinkState.h"

void ResetProgramState()
{
    ResetLinkState();
    ResetEditState();
    ResetOptionCatalogue();
    TitleText.clear();
    BaseCaption.clear();
}
