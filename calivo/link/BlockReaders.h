#pragma once
// The block readers and decoders that the model set-up and Read Data run, by name.
#include "calivo/common/ModelFamily.h"

void RunSetUpReader(SetUpReader reader);
void RunSetUpDecoder(SetUpDecoder decoder);
