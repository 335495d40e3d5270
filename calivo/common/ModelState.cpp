/*
 * Defines the program-wide model state, whose zero start values ResetModelState restores, and the
 * check that the parameter table was loaded for the current model code.
 */
#include "calivo/common/ModelState.h"

int32_t ModelCode = 0;
int32_t Identified = 0;
int32_t IdentifiedBefore = 0;
unsigned char ControllerConnected = 0;
int32_t FamilyNumber = 0;
unsigned char DataReadBySetUp = 0;
int32_t LoadedModelCode = 0;

void MarkParameterTableLoaded(int32_t modelCode) { LoadedModelCode = modelCode; }

// Both codes at their reset value of 0 still give false.
bool ParameterTableMatchesModel() { return LoadedModelCode != 0 && LoadedModelCode == ModelCode; }

void ResetModelState()
{
    ModelCode = Identified = IdentifiedBefore = 0;
    ControllerConnected = 0;
    FamilyNumber = 0;
    DataReadBySetUp = 0;
    LoadedModelCode = 0;
}
