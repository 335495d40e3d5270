/*
 * Turns fault specifications from text into Fault values, tells whether a fault covers a request,
 * formats one write-log line, and decides whether a slave refuses a write. Families E and F hand
 * the refusal decision to their own checks. Other families go through the rules of WriteLockOf and
 * OrderedPairs.
 */
#include "sim/WriteChecks.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "calivo/common/WritePlans.h"
#include "sim/FamilyEFWriteChecks.h"

namespace sim {

namespace {

// Accepts only a whole base-10 number from lo to hi inclusive. errno is cleared first so that an
// overflow reported by strtol is caught, and `out` is left untouched on any failure.
bool ParseNumber(const std::string& text, long lo, long hi, int* out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

// "*" gives `any`.
bool ParseField(const std::string& text, long lo, long hi, int any, int* out)
{
    if (text == "*") {
        *out = any;
        return true;
    }
    return ParseNumber(text, lo, hi, out);
}

} // namespace

// Suffixes are cut from the end in a fixed order: '@' first, then '*', then '/'. For example,
// "5:*:6=exception/4*2@3" gives address 5, reg -1, function 6, from 3, times 2 and code 4. Because
// '@' is cut first, "@3*2" fails. `out` is written only when every part parses.
bool ParseFault(const std::string& text, Fault* out, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error) *error = "bad fault \"" + text + "\": " + why;
        return false;
    };
    Fault f;
    const auto eq = text.find('=');
    if (eq == std::string::npos) return fail("expected ADDR:REG:FC=KIND");
    const std::string where = text.substr(0, eq);
    std::string what = text.substr(eq + 1);

    const auto c1 = where.find(':');
    const auto c2 = c1 == std::string::npos ? std::string::npos : where.find(':', c1 + 1);
    // Both colons are required. A third colon would land in the function field, which then fails
    // to parse.
    if (c2 == std::string::npos) return fail("expected ADDR:REG:FC before '='");
    if (!ParseNumber(where.substr(0, c1), 1, 247, &f.address)) return fail("address must be 1 to 247");
    if (!ParseField(where.substr(c1 + 1, c2 - c1 - 1), 0, 65535, -1, &f.reg))
        return fail("register must be 0 to 65535 or *");
    if (!ParseField(where.substr(c2 + 1), 1, 127, 0, &f.function)) return fail("function must be 1 to 127 or *");

    if (const auto at = what.find('@'); at != std::string::npos) {
        if (!ParseNumber(what.substr(at + 1), 1, 1000000, &f.from)) return fail("from must be 1 or more");
        what.erase(at);
    }
    if (const auto star = what.find('*'); star != std::string::npos) {
        if (!ParseNumber(what.substr(star + 1), 1, 1000000, &f.times)) return fail("times must be 1 or more");
        what.erase(star);
    }
    std::string param;
    if (const auto slash = what.find('/'); slash != std::string::npos) {
        param = what.substr(slash + 1);
        what.erase(slash);
    }
    if (what == "exception") {
        f.kind = FaultKind::Exception;
        if (!ParseNumber(param, 1, 255, &f.param)) return fail("exception needs a code 1 to 255 (exception/4)");
    } else if (what == "slow") {
        f.kind = FaultKind::Slow;
        if (!ParseNumber(param, 1, 10000, &f.param)) return fail("slow needs the ms between bytes (slow/20)");
    } else if (what == "refuse" || what == "silence" || what == "short") {
        if (!param.empty()) return fail(what + " takes no parameter");
        f.kind = what == "refuse" ? FaultKind::Refuse : what == "silence" ? FaultKind::Silence : FaultKind::Short;
    } else {
        return fail("kind must be exception, refuse, silence, short or slow");
    }
    *out = f;
    return true;
}

// The wildcards from "*" are function 0 and reg -1. A specific reg matches when it falls in
// [start, start+count), so reg 10 matches start 8 with count 3 but not start 8 with count 2.
bool FaultMatches(const Fault& f, int address, int function, int start, int count)
{
    if (f.address != address) return false;
    if (f.function != 0 && f.function != function) return false;
    return f.reg < 0 || (f.reg >= start && f.reg < start + count);
}

std::string FormatWriteLogEntry(const WriteLogEntry& entry)
{
    std::string line = "slave=" + std::to_string(entry.slave) + " start=" + std::to_string(entry.start) + " words=";
    // A uint16_t prints as exactly four hex digits, so eight bytes leave room for the terminator.
    char word[8];
    for (size_t i = 0; i < entry.words.size(); ++i) {
        std::snprintf(word, sizeof word, "%04X", static_cast<unsigned>(entry.words[i]));
        if (i) line += ',';
        line += word;
    }
    line += " result=" + entry.result;
    if (!entry.fault.empty()) line += " fault=" + entry.fault;
    return line;
}

std::string WriteRefusal(char family, const std::vector<uint16_t>& registers, int start,
                         const std::vector<uint16_t>& words)
{
    // Families E and F lock with a pass register and keep an S16sb mode of their own.
    if (family == 'E' || family == 'F')
        return FamilyEFWriteRefusal(family, registers, start, words);
    // `end` is exclusive: a write of 2 words at 40 covers registers 40 and 41.
    const int end = start + static_cast<int>(words.size());
    // Gives the value a register would hold once the write lands. The written word is used inside
    // the range, and the stored value outside it (bounds-checked by at).
    auto after = [&](int reg) -> uint16_t {
        if (reg >= start && reg < end) return words[static_cast<size_t>(reg - start)];
        return registers.at(static_cast<size_t>(reg));
    };

    const WriteLock lock = WriteLockOf(family);
    if (lock.Register >= 0) {
        // While the lock register holds anything but the unlocked word, the only write allowed is
        // a single word to the lock register itself.
        const bool onlyLock = start == lock.Register && end == lock.Register + 1;
        if (!onlyLock && registers.at(static_cast<size_t>(lock.Register)) != lock.UnlockedWord) return "locked";
    }
    // For each pair that the write touches, Low must not exceed High after the write. Untouched
    // halves keep their stored values in this comparison.
    for (const RegisterPair& p : OrderedPairs(family)) {
        const bool touched = (p.Low >= start && p.Low < end) || (p.High >= start && p.High < end);
        if (touched && after(p.Low) > after(p.High)) return "order";
    }
    return {};
}

} // namespace sim
