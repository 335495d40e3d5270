#pragma once
// The rules of Write Multiple apart from the window: which connected models it refuses, which
// register tells a controller's model, and which write branch the per-address run takes.

// The profile models of family E (3501-3699 and 3701-3899 but 3700) have no write of this kind.
bool WriteMultipleRefuses(int modelCode);

// 71 for the model hundreds 6, 11, 12, 13, 33 and 34; 140 for every other.
int WriteMultipleModelRegister(int modelCode);

// The branch the per-address run dispatches a model code to. None: the run writes nothing
// (3500, 3600, 500, 600, 2000-2199, 2400-3000, 3900-4199 and the other codes of no family).
enum class WriteBranch { None, A, B, C, D1, D2, E1, E2, F };
WriteBranch PerAddressWriteBranch(int modelCode);
