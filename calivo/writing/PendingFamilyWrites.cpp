// The branches of families F, E and C until they are built: their models end as models without
// a write branch, so nothing is sent and the user is told.
#include "calivo/writing/FamilyWrites.h"

void WriteFamilyF(WriteRun& run) { run.NoBranchEnd(); }
void WriteFamilyE(WriteRun& run, int) { run.NoBranchEnd(); }
void WriteFamilyC(WriteRun& run) { run.NoBranchEnd(); }
