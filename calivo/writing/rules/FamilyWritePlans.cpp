/*
 * Builds the write plans of families A, B and D from grid cell texts and the parameter table.
 * Every value is converted before any request exists, so one bad cell refuses the whole plan. The
 * anonymous helpers read a cell, convert it and put the register's name in front of a conversion
 * error. PlanFamilyABWrite sends the lock and five single registers, then one block, then the lock
 * again. PlanFamilyDWrite walks the variant's FamilyDWriteSteps and records each converted word in
 * Image.
 */
#include "calivo/writing/rules/FamilyWritePlans.h"

#include "calivo/common/NumberText.h"
#include "calivo/editing/rules/Encoders.h"
#include "calivo/editing/rules/FullRangeHex.h"

namespace {

// How a message names register `reg` shown by `record`: "SPLO (register 9)".
std::string Named(const ParameterImage& table, int record, int reg)
{
    // A record outside the table gives an empty name, so the message falls back to "Register N".
    const std::string name = record >= 0 && record < static_cast<int>(table.size())
                                 ? table[static_cast<size_t>(record)].NameString()
                                 : std::string();
    if (name.empty()) return "Register " + std::to_string(reg);
    return name + " (register " + std::to_string(reg) + ")";
}

// Runs a conversion and puts the parameter's name in front of its error.
template <class F>
auto Naming(const std::string& what, F convert)
{
    // A range error passes through unchanged; a conversion error is thrown again with the name in
    // front, e.g. "SPLO (register 9): ...".
    try {
        return convert();
    } catch (const EValueRangeError&) {
        throw;   // names its parameter already
    } catch (const EConvertError& e) {
        throw EConvertError(what + ": " + e.what());
    }
}

int WholeAt(const GridAccess& grids, int grid, int row, const std::string& what)
{
    const std::string text = grids.Value(grid, row);
    return Naming(what, [&] { return StrToInt(text); });
}

double RealAt(const GridAccess& grids, int grid, int row, const std::string& what)
{
    const std::string text = grids.Value(grid, row);
    return Naming(what, [&] { return StrToFloat(text); });
}

std::uint16_t Encode(const std::string& text, int decimalIndex, const ParameterRecord& record, const std::string& what)
{
    // The record's RangeLow and RangeHigh bound the word; decimalIndex is handed through to
    // FullRangeWord.
    return Naming(what, [&] { return FullRangeWord(text, decimalIndex, record.RangeLow, record.RangeHigh, what); });
}

// Output-kind words of O1FT and O2FT while the output works as an on/off option.
constexpr std::uint16_t OptionWordOne = 0x4E28;
constexpr std::uint16_t OptionWordZero = 0x4E29;

} // namespace

std::uint16_t RegisterWordOf(int value, const std::string& what)
{
    // -1 becomes 0xFFFF through the mask below and 65535 stays 0xFFFF; 65536 or -32769 refuses.
    if (value < -32768 || value > 65535)
        throw EValueRangeError(what + ": the value " + std::to_string(value) +
                               " does not fit a 16-bit register (-32768 to 65535).");
    return static_cast<std::uint16_t>(value & 0xFFFF);
}

FamilyABPlan PlanFamilyABWrite(char family, const GridAccess& grids, const ParameterImage& table)
{
    // 'B' uses grids 4 and 5; any other letter uses grids 1 and 2.
    const int first = family == 'B' ? 4 : 1;
    const int second = first + 1;
    // First-grid row r shows record r and register r - 1; second-grid row r record r + 27 and
    // register r + 26.
    auto nameOfFirst = [&](int row) { return Named(table, row, row - 1); };

    FamilyABPlan plan;
    const int inputType = WholeAt(grids, first, 5, nameOfFirst(5));
    const int dp = WholeAt(grids, first, 7, nameOfFirst(7));
    // A type below 11 forces code 4 whatever the decimal point is; e.g. type 12 with dp 2 gives
    // code 2.
    plan.SensorInput = inputType < 11;
    plan.InputDecimalCode = plan.SensorInput ? 4 : dp;
    plan.DecimalPoint = dp;
    // Since the code is dp whenever it is not 4, index always equals InputDecimalCode.
    const int index = plan.InputDecimalCode == 4 ? 4 : plan.DecimalPoint;

    // The cell text the block reads: rows 8 and 9 carry the sensor scale for a sensor input.
    auto firstText = [&](int row) -> std::string {
        // For a sensor input rows 8 and 9 ignore the cell text.
        if (plan.SensorInput && row == 8) return "0";
        if (plan.SensorInput && row == 9) return "28";
        return grids.Value(first, row);
    };
    auto encodeFirst = [&](int row, int decimalIndex) {
        return Encode(firstText(row), decimalIndex, table[static_cast<size_t>(row)], nameOfFirst(row));
    };

    // The lock is encoded through its record first, so a conversion error shows before the 0 to
    // 255 check.
    const std::uint16_t lockCode = encodeFirst(4, index);
    plan.EnteredLock = WholeAt(grids, first, 4, nameOfFirst(4));
    if (plan.EnteredLock < 0 || plan.EnteredLock > 255)
        throw EValueRangeError(nameOfFirst(4) + ": the value " + std::to_string(plan.EnteredLock) +
                               " is not a lock setting (0 to 255).");

    // The lock register gets the encoded lock, then 0, before any other register; the entered lock
    // is written back at the end.
    plan.Requests.push_back({FamilyABLockRegister, {lockCode}});
    plan.Requests.push_back({FamilyABLockRegister, {0}});
    // Rows 5, 6, 7, 10 and 11 go one by one to registers 4, 5, 6, 9 and 10.
    for (int row : {5, 6, 7, 10, 11}) plan.Requests.push_back({row - 1, {encodeFirst(row, index)}});

    // The block, registers 0 to 51, by the first rule that applies to each row.
    const bool o1ftOption = RealAt(grids, first, 15, nameOfFirst(15)) == 0;
    const int out2 = WholeAt(grids, first, 26, nameOfFirst(26));
    const bool o2ftOption = out2 >= 1 && out2 <= 7;
    // Only the SP2 row (family B) or SP3 row (family A) can take decimal index 5. This needs
    // second-grid row 7 to read exactly "1".
    const char* decimalFiveName = family == 'B' ? "SP2" : "SP3";
    const bool decimalFiveOn = grids.Value(second, 7) == "1";

    std::vector<std::uint16_t> block(static_cast<size_t>(FamilyABBlock.Count), 0);
    auto wordOf = [&](int grid, int row) -> std::uint16_t {
        const bool isFirst = grid == first;
        // The record and register numbers follow the mapping above, e.g. second-grid row 2 is
        // record 29 and register 28.
        const int record = isFirst ? row : row + 27;
        const int reg = record - 1;
        const ParameterRecord& rec = table[static_cast<size_t>(record)];
        const std::string name = grids.Name(grid, row);
        const std::string value = isFirst ? firstText(row) : grids.Value(grid, row);
        // Read-only and reserved rows are never converted. Family B gets fixed words at registers
        // 2, 33 and 36; every other such row gets 0.
        if (rec.IsReadOnly() || rec.IsReserved()) {
            if (family == 'B' && reg == 2) return 0x4E83;
            if (family == 'B' && reg == 33) return 0x0002;
            if (family == 'B' && reg == 36) return 0x0001;
            return 0x0000;
        }
        // While the output works as an option, its O1FT / O2FT row carries the option's word. Any
        // other text there goes as the value it reads, as it would outside the option state.
        const bool optionRow = (isFirst && row == 20 && o1ftOption) || (!isFirst && row == 2 && o2ftOption);
        // Only "1" or "0" map to option words; other text falls through to the normal encoding.
        if (optionRow && name == (isFirst ? "O1FT" : "O2FT")) {
            if (value == "1") return OptionWordOne;
            if (value == "0") return OptionWordZero;
        }
        // Code 4 wins. Otherwise the SP2/SP3 first-grid row may take 5, and every other row uses
        // DecimalPoint.
        int decimalIndex = plan.DecimalPoint;
        if (plan.InputDecimalCode == 4)
            decimalIndex = 4;
        else if (isFirst && name == decimalFiveName && decimalFiveOn)
            decimalIndex = 5;
        return Encode(value, decimalIndex, rec, Named(table, record, reg));
    };
    // First-grid rows 1 to 27 fill block words 0 to 26.
    for (int row = 1; row <= 27; ++row) block[static_cast<size_t>(row - 1)] = wordOf(first, row);
    // The lock's block word is forced to 0, overriding whatever its row encoded.
    block[FamilyABLockRegister] = 0;
    // Second-grid rows 1 to 25 fill block words 27 to 51.
    for (int row = 1; row <= 25; ++row) block[static_cast<size_t>(row + 26)] = wordOf(second, row);

    plan.Requests.push_back({FamilyABBlock.Start, block});
    plan.BlockHead = {0, std::vector<std::uint16_t>(block.begin(), block.begin() + 38)};
    plan.BlockTail = {44, std::vector<std::uint16_t>(block.begin() + 44, block.end())};
    // The mask keeps the low byte, which is the whole value after the 0 to 255 check.
    plan.Requests.push_back({FamilyABLockRegister, {static_cast<std::uint16_t>(plan.EnteredLock & 0xFF)}});
    return plan;
}

FamilyDPlan PlanFamilyDWrite(int variant, const GridAccess& grids, const ParameterImage& table)
{
    FamilyDPlan plan;
    // Any variant other than 2 is treated as 1.
    plan.Variant = variant == 2 ? 2 : 1;
    // Register r is record r + 1: grid 13 row r + 1 for 0 to 26, grid 14 row r - 26 from 27 on.
    auto gridRow = [](int reg) { return reg < 27 ? std::pair{13, reg + 1} : std::pair{14, reg - 26}; };
    auto nameOf = [&](int reg) { return Named(table, reg + 1, reg); };

    plan.InputType = WholeAt(grids, 13, 10, nameOf(9));
    plan.DecimalPoint = WholeAt(grids, 13, 12, nameOf(11));
    // Types below 13 use code 4. Types 11 and 12 are therefore both linear and code 4.
    plan.InputDecimalCode = plan.InputType < 13 ? 4 : plan.DecimalPoint;

    const auto steps = FamilyDWriteSteps(plan.Variant);
    const bool linear = plan.InputType > 10;
    // Registers that no step converts stay 0 in Image.
    plan.Image.assign(static_cast<size_t>(FamilyDEncodedRegisterCount(plan.Variant)), 0);
    auto word = [&](int reg) -> std::uint16_t {
        const ParameterRecord& rec = table[static_cast<size_t>(reg + 1)];
        // Reserved records give 0 without reading their cell, so their text cannot refuse the
        // plan.
        if (rec.IsReserved()) return 0;
        const auto [grid, row] = gridRow(reg);
        // Every converted register uses the same decimal code. A failed conversion throws and ends
        // the whole plan.
        const std::uint16_t w = Encode(grids.Value(grid, row), plan.InputDecimalCode, rec, nameOf(reg));
        plan.Image[static_cast<size_t>(reg)] = w;
        return w;
    };
    auto block = [&](int start, int count) {
        PlannedWrite write{start, {}};
        // Registers start to start + count - 1 are converted in order, each also landing in Image.
        for (int reg = start; reg < start + count; ++reg) write.Words.push_back(word(reg));
        return write;
    };

    for (const FamilyDWriteStep& step : steps) {
        switch (step.Kind) {
        case FamilyDStepKind::KeyWord:
            // The key step writes FamilyDWriteKey to its start register without any conversion.
            plan.Steps.push_back({step.Kind, {step.Block.Start, {FamilyDWriteKey}}, {}});
            break;
        case FamilyDStepKind::LinearInput:
            if (linear) plan.Steps.push_back({step.Kind, block(step.Block.Start, step.Block.Count), {}});
            break;
        case FamilyDStepKind::PairUpperFirst:
            // Both registers of a pair are converted now. Write carries start + 1 and Fallback
            // carries start.
            plan.Steps.push_back({step.Kind, block(step.Block.Start + 1, 1), block(step.Block.Start, 1)});
            break;
        case FamilyDStepKind::Always:
            plan.Steps.push_back({step.Kind, block(step.Block.Start, step.Block.Count), {}});
            break;
        }
    }
    return plan;
}
