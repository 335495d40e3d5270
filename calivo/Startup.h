#pragma once
// Start-up of the program: refuses a second instance, sets the application title and creates the
// eight forms in their order before the message loop runs.
int WinMain(int argc, char** argv);
// Creates the forms in start-up order (tests use it without running the message loop).
void CreateProgramForms();
constexpr const char* ApplicationTitle = "Calivo.";
