#pragma once
// The images of the parameter files last read: Open File's (also shown by the FileSet view) and
// Compare File's second file. Module-level, living as long as the program.
#include "calivo/common/ParameterRecord.h"

extern constinit ParameterImage FileImage;
extern constinit ParameterImage CompareImage;

// Both cleared (program start), for tests.
void ResetFileImages();
