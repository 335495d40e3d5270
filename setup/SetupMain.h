#pragma once
// The installer's start: platform and administrator check. Returns the exit code.
int SetupMain(int argc, char** argv);
