#pragma once
// The link and model state that every command dispatches on. Module-level, living as long as the
// program.
#include <array>
#include <cstdint>

#include "platform/com/Variant.h"

extern std::array<unsigned char, 600> ResponseBuffer;
extern int32_t ModelCode;
extern int32_t Identified;
extern int32_t IdentifiedBefore;
extern unsigned char ControllerConnected;
extern int32_t CurrentSlaveAddress;
extern int32_t FamilyNumber;
extern unsigned char DataReadBySetUp;
// The model code whose definitions the parameter table and the grids hold (0: none). Read Data
// never decodes into a table that was not loaded for the connected model.
extern int32_t LoadedModelCode;

// Waits until the tick count has advanced by `ms` (modulo 2^32), handling window messages all the
// while, without spinning a core.
void Delay(uint32_t ms);
// Milliseconds asked of Delay since the start, for measurements of command sequences.
extern uint64_t TotalDelayRequested;
// A byte array with bounds 0 to count: the first count bytes of the buffer, then a 0.
Variant MakeByteVariant(const unsigned char* bytes, int count);
// Copies the register bytes of an answer (elements 0 to upper bound − 3, at most 600) into
// ResponseBuffer; an answer without an array copies nothing. Returns ResponseBuffer.
unsigned char* CopyResponseBytes(const Variant& answer);
// Upper bound of an answer, 0 for a variant that holds no array.
int AnswerHighBound(const Variant& answer);

bool IdentifyController();
bool CheckConnection();

// Puts the link and model state back to its start values (tests).
void ResetLinkState();
