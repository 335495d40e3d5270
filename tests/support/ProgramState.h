#pragma once
// Puts the program's module-level state back to its start values between tests.
void ResetProgramState();
