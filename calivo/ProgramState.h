#pragma once
// Puts every module-level value of the program back to its program-start value. Tests call it
// between cases; state a subsystem adds gets its reset called from here.
void ResetProgramState();
