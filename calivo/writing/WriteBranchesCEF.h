#pragma once
// The Write Data branches of families F, E and C. Each is entered from the dispatch with the read
// and write commands locked and ends the run itself: success, a refusal or a failed step, each
// with its message. `perAddressRun`: the run of Write Multiple for one address of its range.
void WriteFamilyF(bool perAddressRun);
void WriteFamilyE(bool perAddressRun);
void WriteFamilyC(bool perAddressRun);
