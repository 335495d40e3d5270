#pragma once
// The write rules that controllers of families E and F apply to themselves, so that the
// program's lock checks, S16sb mode and the order of low/high pairs meet a controller that
// behaves like the real one:
// - the write lock (family F: lock register 133 and pass register 132; family E: 78 and 4): a
//   lock code that the pass register does not hold refuses every write but one of the pass
//   register alone ("locked"); the lock 6482 without the pass 6482 takes only the home page (the
//   set points: family F registers 0 to 6, family E 0 to 2) and the pass register ("home-page");
// - the S16sb mode of family F (register 103 at 2): only register 103 alone can be written
//   ("s16sb");
// - the low/high pairs of family F: a write that leaves a pair's low register above its high
//   register (13/14 and 125/126), or not below it (11/12 and 136/137), is refused ("order").
// A refused write changes nothing and is answered with a Modbus exception.
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Why a controller of family E or F (`family` 'E' or 'F'), holding `registers`, refuses to write
// `words` from `start`; empty when it takes the write or the family is another.
std::string FamilyEFWriteRefusal(char family, const std::vector<uint16_t>& registers, int start,
                                 const std::vector<uint16_t>& words);

} // namespace sim
