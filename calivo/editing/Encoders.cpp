/*
 * Encodes family E or F parameter k into its register value, reading VALUE cells through a fresh
 * FormGridAccess.
 */
#include "calivo/editing/Encoders.h"

#include "calivo/services/FormGridAccess.h"

int EncodeValueGrids16To20(int k)
{
    const FormGridAccess grids;
    return EncodeFamilyEValue(k, ValueTextsOfGrids(grids, 16));
}

int EncodeValueGrids22To27(int k)
{
    const FormGridAccess grids;
    return EncodeFamilyFValue(k, ValueTextsOfGrids(grids, 22), ParameterTable);
}
