/*
 * Lays out the family E write as data. A variant is chosen from the model code and the kind of
 * run, and the steps follow: five single registers, then fixed blocks, some chosen by model code.
 * Each step carries the text its failure shows. LeaveOutReservedRows cuts those steps around rows
 * the page shows as reserved. FamilyEAlarmDelayRefusals checks the alarm delays the steps would
 * send and gives the text that refuses the run.
 */
#include "calivo/writing/rules/FamilyEWritePlan.h"

namespace {

constexpr const char* TimeOutText = "TimeOut Error, Please retry again.";

bool Within(int code, int low, int high) { return code >= low && code <= high; }

FamilyEStep Block(int start, int count)
{
    return {start, count, false, TimeOutText};
}

}  // namespace

FamilyEVariant FamilyEVariantOf(int modelCode, bool perAddressRun)
{
    // 3550 is the first variant under Write Data but None in the per-address run; 3750 is first in
    // both, 3850 second, and any other code gets None and an empty list.
    if (Within(modelCode, 3700, 3799) || (!perAddressRun && Within(modelCode, 3500, 3599)))
        return FamilyEVariant::First;
    if (Within(modelCode, 3800, 3899))
        return FamilyEVariant::Second;
    return FamilyEVariant::None;
}

std::vector<FamilyEStep> FamilyEWriteSteps(FamilyEVariant variant, int modelCode, bool perAddressRun)
{
    std::vector<FamilyEStep> steps;
    if (variant == FamilyEVariant::None)
        return steps;

    // Input, unit, decimal point, set-point low and high limits: the first variant under Write
    // Data names the parameter that failed.
    const bool named = variant == FamilyEVariant::First && !perAddressRun;
    const struct {
        int Register;
        const char* Text;
    } singles[] = {
        {8, "Write INPT Error, Please retry again."},
        {9, "Write UNIT Error, Please retry again."},
        {10, "Write DP Error, Please retry again."},
        {16, "Write SPLO Error, Please check value range."},
        {17, "Write SPHI Error, Please check value range."},
    };
    // Registers 8, 9, 10, 16 and 17 also lie inside block 5 to 19, so they are sent again there.
    for (const auto& s : singles)
        steps.push_back({s.Register, 1, true, named ? s.Text : TimeOutText});

    if (variant == FamilyEVariant::Second) {
        // The second variant ends here, with no alarm-delay block; register 4 (pass) and 78 (lock)
        // fall outside every step of both variants.
        for (auto [start, count] : {std::pair{0, 3}, {5, 15}, {20, 11}, {33, 7}, {42, 2}, {51, 1}, {56, 9}, {70, 8}})
            steps.push_back(Block(start, count));
        return steps;
    }

    for (auto [start, count] : {std::pair{0, 3}, {5, 15}, {20, 11}, {33, 7}, {42, 8}})
        steps.push_back(Block(start, count));
    // The per-address run and codes 3701 to 3799 send 51 to 64; Write Data for 3700 itself or
    // 3500s sends only 59 to 64.
    if (perAddressRun || (modelCode > 3700 && modelCode < 3800))
        steps.push_back(Block(51, 14));
    else
        steps.push_back(Block(59, 6));
    steps.push_back(Block(66, 3));
    steps.push_back(Block(70, 8));
    if (!perAddressRun) {
        // The alarm delays and the event output after them. Register 123 is left out: the
        // program never reads it, so its cell holds nothing of the controller's.
        if (modelCode > 3736 && modelCode < 3800)
            steps.push_back(Block(124, 4));
        else if (modelCode > 3500 && modelCode < 3600)
            steps.push_back(Block(124, 3));
    }
    return steps;
}

bool FamilyERowShownReserved(const GridAccess& grids, int reg)
{
    // Register 30 reads grid 17, row 4.
    return grids.Name(16 + reg / 27, reg % 27 + 1) == "RESVD";
}

std::vector<FamilyEStep> LeaveOutReservedRows(const std::vector<FamilyEStep>& steps,
                                              const std::function<bool(int)>& shownReserved)
{
    std::vector<FamilyEStep> kept;
    for (const FamilyEStep& step : steps) {
        int reg = step.Start;
        const int end = step.Start + step.Count;
        // A step {5, 15} with 7 and 8 shown reserved becomes {5, 2} and {9, 11}, each piece
        // keeping Single and the failure text; a step with every register reserved adds nothing.
        while (reg < end) {
            while (reg < end && shownReserved(reg))
                ++reg;
            const int first = reg;
            while (reg < end && !shownReserved(reg))
                ++reg;
            if (reg > first)
                kept.push_back({first, reg - first, step.Single, step.FailureText});
        }
    }
    return kept;
}

std::string FamilyEAlarmDelayRefusals(const std::vector<FamilyEStep>& steps, const std::function<int(int)>& valueOf)
{
    static constexpr const char* Names[] = {"A1DL", "A2DL", "A3DL"};
    std::string text;
    for (const FamilyEStep& step : steps) {
        // Only registers 124 to 126 that fall inside a step are checked, so a register in two
        // steps is reported twice.
        for (int reg = 124; reg <= 126; ++reg) {
            if (reg < step.Start || reg >= step.Start + step.Count)
                continue;
            const int v = valueOf(reg);
            // -1 and 9960 are refused, 0 and 9959 pass.
            if (v < 0 || v > LongestAlarmDelay) {
                // Lines are joined with "\n" between messages, with none after the last.
                if (!text.empty())
                    text += "\n";
                text += std::string(Names[reg - 124]) + " Value out of range";
            }
        }
    }
    return text;
}
