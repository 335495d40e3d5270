#pragma once
// The model state every command dispatches on, and which model's definitions the parameter table
// holds. Module-level, living as long as the program; no window behind it.
#include <cstdint>

// Model code of the connected controller, or of the parameter file last opened; 0 at start and
// after a tab change. Its hundreds select the model family everywhere.
extern int32_t ModelCode;
// 1 after an identification accepted a model code; 0 from the start of every identification and
// after ReScan.
extern int32_t Identified;
// What Identified was when the current identification started; 0 when the set-up is to run.
extern int32_t IdentifiedBefore;
// Result of the last connection check.
extern unsigned char ControllerConnected;
// The family number of the model last set up.
extern int32_t FamilyNumber;
// 1 when the last connection check set the model up (and so read its parameters already).
extern unsigned char DataReadBySetUp;

// The model code whose definitions the parameter table and the grids hold (0: none). Read Data
// never decodes into a table that was not loaded for the current model code.
extern int32_t LoadedModelCode;

// Every place that fills ParameterTable with the definitions of a model calls this with that
// model's code once the table holds them (the set-up after its default file, Open File and
// Compare File after copying a file's records); 0 when the table no longer holds a usable
// model's definitions.
void MarkParameterTableLoaded(int32_t modelCode);

// True when ParameterTable holds the definitions of the model that ModelCode names.
bool ParameterTableMatchesModel();

// Back to the program-start values.
void ResetModelState();
