#pragma once
// Whole-file writes: the bytes go to a temporary file in the same folder, which is flushed, synced
// and renamed over the target, so a reader sees the old file or the new one, never a part.
#include <string>

// Returns false (with a reason in `error` when given) and leaves the old file as it was when any
// step fails.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error = nullptr);
