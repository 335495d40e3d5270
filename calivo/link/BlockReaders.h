#pragma once
// The block readers and decoders that the model set-up and Read Data run, by name.
//
// Every reader returns true when all its blocks came back complete. A reader that gives up has
// already told the user and unlocked the commands; its caller then decodes nothing, so the grids
// never show a page mixed from this read and an earlier one.
#include "calivo/common/ModelFamily.h"

// True when every block came back complete; the set-up decodes only then.
bool RunSetUpReader(SetUpReader reader);
void RunSetUpDecoder(SetUpDecoder decoder);

// Family D: fill RegisterImageD (first or second layout) without touching the commands.
bool ReadLimitRegisters();
bool ReadLimitRegisters2();
// Family D with their own command locking, decimal-point rule, decoder and success message.
bool ReadLimitPage();
bool ReadLimitPage2();
// Families A and B: wait for a complete 80-register page, then decode it with the success
// message; after 20 incomplete answers the failure message instead.
bool ReadPage80Checked();
bool ReadPage80();
// Up to 20 requests of the 80-register page of families A and B, without progress or waits (the
// Read Data command's check); true at the first complete answer.
bool CheckPage80();

// Families C, E and F: fill their register image; the caller decodes.
bool ReadPage148();
bool ReadProgramPage();
bool ReadProgramPage2();
bool ReadPage156();
