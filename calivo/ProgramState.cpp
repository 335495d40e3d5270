/*
 * Calls each subsystem's reset and then empties the title and caption strings, so a test case
 * starts from the values a fresh program has. A subsystem whose reset is not called here keeps the
 * previous case's state.
 */
#include "calivo/ProgramState.h"

#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/common/BlockReads.h"
#include "calivo/common/EditState.h"
#include "calivo/common/FormatState.h"
#include "calivo/common/ParameterRecord.h"
#include "calivo/common/RegisterImages.h"
#include "calivo/editing/Validation.h"
#include "calivo/files/rules/FileImages.h"
#include "calivo/link/Branding.h"
#include "calivo/link/LinkState.h"

void ResetProgramState()
{
    ResetLinkState();
    ResetEditState();
    ClearRangeFlags();
    ResetOptionCatalogue();
    ResetBlockReads();
    ResetFormattingState();
    ClearRegisterImages();
    ResetParameterTable();
    ResetFileImages();
    TitleText.clear();
    BaseCaption.clear();
}
