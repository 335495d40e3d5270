#pragma once
// The family branches of Write Data. The dispatch (WriteData.cpp) begins the run and hands it to
// the branch of the connected model's family; the branch commits the pending edit, checks and
// encodes the page, sends its steps through the run and ends it with one of the run's ends. An
// exception that leaves a branch is shown by the event dispatch; the run's guard has then put the
// commands back.
#include "calivo/writing/WriteRun.h"

// Families A (model codes 601-1999, family 'A') and B (3001-3499, 'B').
void WriteFamilyAB(WriteRun& run, char family);
// Family D: variant 1 for model codes 201-299 and 3601-3699, variant 2 for 501-599.
void WriteFamilyD(WriteRun& run, int variant);

// Families F, E and C.
void WriteFamilyF(WriteRun& run);
// Variant 1: model codes 3500-3599 and 3700-3799; variant 2: 3800-3899.
void WriteFamilyE(WriteRun& run, int variant);
void WriteFamilyC(WriteRun& run);
