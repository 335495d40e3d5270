#include "calivo/writing/rules/WriteLock.h"

// The Protected check comes first; e.g. lock 1234 with pass 0 is Protected, and lock 6482 with
// pass 1234 is HomePageOnly.
WriteLockVerdict CheckWriteLock(int lock, int pass)
{
    if (lock != 0 && lock != HomePageOnlyLock && lock != pass)
        return WriteLockVerdict::Protected;
    if (lock == HomePageOnlyLock && pass != HomePageOnlyLock)
        return WriteLockVerdict::HomePageOnly;
    return WriteLockVerdict::Open;
}
