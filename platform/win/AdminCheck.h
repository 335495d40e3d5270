#pragma once
// Whether the installer may install: the effective user is root. Tests replace the answer.
#include <optional>

bool IsAdministrator();
// A set override is the answer until it is cleared with std::nullopt.
void SetAdministratorOverride(std::optional<bool> answer);
