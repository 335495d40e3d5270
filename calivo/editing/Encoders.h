#pragma once
// The value encoders over the main window's grids; the encoders themselves are rules
// (calivo/editing/rules/Encoders.h).
#include "calivo/editing/rules/Encoders.h"

// Family E parameter k from the VALUE cells of StringGrid16 on, family F parameter k from those
// of StringGrid22 on (ValueTextsOfGrids); family F reads ParameterTable.
int EncodeValueGrids16To20(int k);
int EncodeValueGrids22To27(int k);
