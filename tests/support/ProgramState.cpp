#include "tests/support/ProgramState.h"

void ResetProgramState() {}
