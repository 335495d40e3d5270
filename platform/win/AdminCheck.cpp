/*
 * Answers whether the effective user is root, or a test's set override instead, until cleared.
 */
#include "platform/win/AdminCheck.h"

#include <unistd.h>

namespace {
std::optional<bool>& Override()
{
    static std::optional<bool> answer;
    return answer;
}
} // namespace

bool IsAdministrator() { return Override() ? *Override() : ::geteuid() == 0; }

void SetAdministratorOverride(std::optional<bool> answer) { Override() = answer; }
