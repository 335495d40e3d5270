/*
 * Decides whether a simulated family E or F controller refuses a register write. The lock check
 * over the written range comes first. Family F then also checks the S16sb mode and the low/high
 * pairs, judging each pair by the values the write would leave. The first refusal found is given
 * as a short reason, and empty means the write goes through.
 */
#include "sim/FamilyEFWriteChecks.h"

namespace sim {

namespace {

// A lock value that lets writes reach only the home page and the pass register, unless the pass
// register holds the same value.
constexpr int kHomePageOnlyLock = 6482;
constexpr int kS16sbRegister = 103;

struct LockRegisters {
    int Lock;
    int Pass;
    int LastHomePageRegister;
};

bool Touches(int start, size_t count, int reg)
{
    return reg >= start && reg < start + static_cast<int>(count);
}

std::string LockRefusal(const LockRegisters& lock, const std::vector<uint16_t>& regs, int start, size_t count)
{
    const int code = regs.at(static_cast<size_t>(lock.Lock));
    const int pass = regs.at(static_cast<size_t>(lock.Pass));
    const auto only = [&](auto allowed) {
        for (size_t i = 0; i < count; ++i)
            if (!allowed(start + static_cast<int>(i)))
                return false;
        return true;
    };
    // A lock of 0, or one equal to the pass, leaves every write open. For example, with family F
    // lock 1234 and pass 0, a write of register 132 alone passes, while a write of registers 0 and
    // 1 is refused.
    if (code != 0 && code != kHomePageOnlyLock && code != pass) {
        if (!only([&](int r) { return r == lock.Pass; }))
            return "locked";
    } else if (code == kHomePageOnlyLock && pass != kHomePageOnlyLock) {
        // With family F, a write of registers 5 to 6 passes here, but one of 5 to 7 is refused.
        if (!only([&](int r) { return r == lock.Pass || r <= lock.LastHomePageRegister; }))
            return "home-page";
    }
    return {};
}

std::string PairRefusal(const std::vector<uint16_t>& regs, int start, const std::vector<uint16_t>& words)
{
    struct Pair {
        int Low;
        int High;
        bool MayBeEqual;
    };
    static constexpr Pair pairs[] = {{13, 14, true}, {125, 126, true}, {11, 12, false}, {136, 137, false}};
    // A register inside the written range counts with its new word, any other with its present
    // value.
    const auto after = [&](int reg) -> int {
        return Touches(start, words.size(), reg) ? words[static_cast<size_t>(reg - start)]
                                                 : regs.at(static_cast<size_t>(reg));
    };
    for (const Pair& p : pairs) {
        // Pairs that the write does not touch are skipped, so a pair already out of order does not
        // block unrelated writes.
        if (!Touches(start, words.size(), p.Low) && !Touches(start, words.size(), p.High))
            continue;
        const int low = after(p.Low);
        const int high = after(p.High);
        if (low > high || (!p.MayBeEqual && low == high))
            return "order";
    }
    return {};
}

} // namespace

std::string FamilyEFWriteRefusal(char family, const std::vector<uint16_t>& registers, int start,
                                 const std::vector<uint16_t>& words)
{
    if ((family != 'E' && family != 'F') || words.empty())
        return {};
    const LockRegisters lock = family == 'F' ? LockRegisters{133, 132, 6} : LockRegisters{78, 4, 2};
    if (std::string refusal = LockRefusal(lock, registers, start, words.size()); !refusal.empty())
        return refusal;
    if (family == 'E')
        return {};
    // In S16sb mode, only a write of exactly one word at register 103 is taken.
    if (registers.at(kS16sbRegister) == 2 && !(start == kS16sbRegister && words.size() == 1))
        return "s16sb";
    return PairRefusal(registers, start, words);
}

} // namespace sim
