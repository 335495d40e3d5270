/*
 * Returns each module's state that tests touch to its start values and clears the two caption
 * strings, so no test sees another's leftovers.
 */
#include "tests/support/ProgramState.h"

#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/common/BlockReads.h"
#include "calivo/editing/EditState.h"
#include "calivo/editing/Validation.h"
#include "calivo/link/Branding.h"
#include "calivo/link/LinkState.h"

void ResetProgramState()
{
    ResetLinkState();
    ResetEditState();
    ClearRangeFlags();
    ResetOptionCatalogue();
    ResetBlockReads();
    TitleText.clear();
    BaseCaption.clear();
}
