/*
 * Defines both file images; ResetFileImages restores each to a default-constructed image.
 */
#include "calivo/files/rules/FileImages.h"

constinit ParameterImage FileImage{};
constinit ParameterImage CompareImage{};

void ResetFileImages()
{
    FileImage = ParameterImage{};
    CompareImage = ParameterImage{};
}
