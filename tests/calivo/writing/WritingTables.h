#pragma once
// The parameter tables of the writing tests: a model's default file from bin/, with the
// adjustments the loader makes for the model code.
#include <string>

#include "calivo/common/ParameterRecord.h"

// Loaded once per model; a file that cannot be read fails the test that asks for it.
const ParameterImage& DefaultTable(const std::string& model, int modelCode);

#include <map>

// The register values a controller of the model holds after power-up (its definition's
// defaults), by register.
std::map<int, int> DefaultRegisterValues(const std::string& model);
