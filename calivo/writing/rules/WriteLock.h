#pragma once
// The write lock of the controllers of families E and F: a lock register and a pass register.
// A lock of 0 leaves the controller open; the lock 6482 lets only the home page be written
// unless the pass register holds 6482 too; any other lock is a code that the pass register
// must equal.

inline constexpr int HomePageOnlyLock = 6482;

enum class WriteLockVerdict {
    Open,          // lock 0, lock equal to pass, or both 6482: the write goes on
    Protected,     // a lock code that the pass register does not hold
    HomePageOnly,  // lock 6482 without the pass 6482
};

WriteLockVerdict CheckWriteLock(int lock, int pass);
