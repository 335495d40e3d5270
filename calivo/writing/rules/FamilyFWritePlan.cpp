#include "calivo/writing/rules/FamilyFWritePlan.h"

#include <array>

namespace {

struct Pair {
    int Low;
    int High;
    bool HighFirst;
};

bool IsSkippedLinkSetting(int reg) { return reg >= 109 && reg <= 113; }

}  // namespace

S16sbStep DecideS16sbStep(bool inS16sbMode, const std::string& modeText)
{
    const bool asked = modeText == "2";
    if (!inS16sbMode)
        return asked ? S16sbStep::EnterMode : S16sbStep::GoOn;
    return asked ? S16sbStep::RefuseInMode : S16sbStep::LeaveMode;
}

FamilyFWritePlan PlanFamilyFWrite(const FamilyFRuleContext& c, const PresentValueSource& presentValueOf,
                                  bool perAddressRun)
{
    FamilyFWritePlan plan;
    const auto E = [&](int n) { return c.ValueOf(n); };

    // Input type, unit and the limits of the set points must be right before anything goes.
    for (int reg : {8, 9, 9, 13, 14}) {
        if (!CheckParameterRule(c, reg, E(reg))) {
            plan.RefusedRegister = reg;
            return plan;
        }
    }

    const auto write = [&](int reg) { plan.Writes.push_back({reg, E(reg)}); };
    write(8);
    write(9);
    write(9);

    // A pair whose new low value lies above the controller's present high value would be
    // refused low first: the high register goes first then.
    std::array<Pair, 4> pairs = {{{13, 14, false}, {11, 12, false}, {125, 126, false}, {136, 137, false}}};
    for (Pair& p : pairs)
        p.HighFirst = E(p.Low) > presentValueOf(p.High);

    const Pair& limits = pairs[0];
    write(limits.HighFirst ? 14 : 13);
    write(limits.HighFirst ? 13 : 14);

    // Models without option slots (or with all three off) have nothing to gain from the
    // remote and calibration pairs before the final pass.
    const int fn = c.FamilyNumber;
    const bool skipPairs = fn == 62 || fn == 22 || fn == 23 || (E(103) == 0 && E(104) == 0 && E(105) == 0);
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        for (int reg : {p.HighFirst ? p.High : p.Low, p.HighFirst ? p.Low : p.High})
            if (!skipPairs && CheckParameterRule(c, reg, E(reg)))
                write(reg);
    }

    // Final pass: every register that is to be written and whose value its rule accepts.
    const auto judge = [&](int reg) {
        const bool accepted = CheckParameterRule(c, reg, E(reg));
        const bool writable = IsParameterWritable(c, reg);
        if (writable && !accepted)
            plan.OutOfRange.push_back(reg);
        else if (writable && accepted)
            write(reg);
    };
    const auto pairWithHigh = [&](int reg) -> const Pair* {
        for (const Pair& p : pairs)
            if (p.High == reg)
                return &p;
        return nullptr;
    };
    const auto pairWithLow = [&](int reg) -> const Pair* {
        for (const Pair& p : pairs)
            if (p.Low == reg)
                return &p;
        return nullptr;
    };
    for (int reg = 0; reg < FamilyFRegisterCount; ++reg) {
        if (perAddressRun && IsSkippedLinkSetting(reg))
            continue;
        if (const Pair* p = pairWithHigh(reg); p && p->HighFirst)
            continue;  // went before its low register
        if (const Pair* p = pairWithLow(reg); p && p->HighFirst)
            judge(p->High);
        judge(reg);
    }
    return plan;
}

std::string FamilyFStepFailureText(int reg)
{
    return "Addr " + std::to_string(reg) + " value incorrect.";
}

std::string FamilyFRuleRefusalText(int reg)
{
    return "Addr " + std::to_string(reg) + " Value Incorrect.";
}

std::string FamilyFOutOfRangeText(const std::vector<int>& registers)
{
    std::string text;
    for (int reg : registers)
        text += "Addr " + std::to_string(reg) + " Value Out Of Range.\n";
    text += registers.size() == 1 ? "This register was not written; the others were written."
                                  : "These registers were not written; the others were written.";
    return text;
}
