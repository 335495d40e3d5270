#pragma once
// Stand-in for the shared write run (prologue, dispatch, write step and the two ends) until it
// lands from the Write Data frame; only families C, E and F are dispatched here.
#include <cstdint>
#include <string>
#include <vector>

// One write step: `words` from `start`, sent again once when not confirmed; after the second
// refusal the failure end with `failureText` ("Error", error icon, no owner). True when written.
bool WriteStep(int start, const std::vector<std::uint16_t>& words, int attempts, const std::string& failureText);
// Progress 0, label " ", the four commands enabled, then the message.
void WriteFailureEnd(const std::string& text, const std::string& title, int flags, bool ownedByMainWindow);
// Progress at its maximum, 300 ms, progress 0 and label " ", the four commands enabled, then the
// message under "OK".
void WriteSuccessEnd(const std::string& message);
// Read Data and Write Data, tool buttons and menu items.
void EnableReadWriteCommands();
