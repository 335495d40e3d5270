// Page rules of family C (grids 7 to 9). Unlike families A and B, options the model does not
// offer are flagged rather than refused, the controller's own error rules come before the parse
// pass, and no row is excused for the name "RESERVED". The page's input and alarm settings are
// recorded in FamilyCSettings, whose decimal rule the limits (and later the writer) follow.

#include "calivo/common/FormatState.h"
#include "calivo/editing/rules/ValidationSupport.h"

#include <cstddef>

using namespace validation_detail;

namespace {

// The record whose name and limits the model's last two digits change.
constexpr int LowModelRecord = 15;

// Grid 9 rows 21 to 27 are neither parsed nor tested; rows 5 to 20 are parsed only.
constexpr int LastParsedRowOfGrid9 = 20;
constexpr int LastTestedRowOfGrid9 = 4;

// True for the "O1FT" row of grid 8 or the "O2FT" row of grid 9 while it reads "BPLS": that row
// carries the break value and is neither parsed nor tested.
bool IsBreakRow(const GridAccess& page, int grid, int row, int record)
{
    if (grid != 8 && grid != 9)
        return false;
    return page.Value(grid, row) == "BPLS" && RecordName(record) == (grid == 8 ? "O1FT" : "O2FT");
}

template <typename Visit>
void ForEachRow(int lastRowOfGrid9, Visit visit)
{
    for (int grid = 7; grid <= 9; ++grid) {
        const int last = grid == 9 ? lastRowOfGrid9 : 27;
        for (int row = 1; row <= last; ++row)
            visit(grid, row, 27 * (grid - 7) + row);
    }
}

// The eight settings of the page, in FamilyCSettings order; a cell that is not a whole number
// is refused. Fields set before a refusal keep their new values, as the controller's settings
// are read one by one.
void RecordSettings(const GridAccess& page)
{
    FamilyCSettings.In1Type = WholeAt(page, 8, 9, 36);
    FamilyCSettings.In2Type = WholeAt(page, 8, 16, 43);
    FamilyCSettings.PvMode = WholeAt(page, 9, 12, 66);
    FamilyCSettings.AoFunction = WholeAt(page, 8, 6, 33);
    FamilyCSettings.Dp1 = WholeAt(page, 8, 11, 38);
    FamilyCSettings.Dp2 = WholeAt(page, 8, 18, 45);
    FamilyCSettings.A1Function = WholeAt(page, 9, 4, 58);
    FamilyCSettings.A2Function = WholeAt(page, 9, 7, 61);
}

// Options that exist in the option lists but not on this model.
void FlagUnofferedOptions(const GridAccess& page, int modelCode, PageVerdict& verdict)
{
    const std::string in2 = page.Value(8, 16);
    if (modelCode < 100 && (in2 == "2" || in2 == "3"))
        verdict.Flagged.push_back(43);
    if (modelCode > 100 && in2 == "20")
        verdict.Flagged.push_back(43);
    if (page.Value(8, 3) == "0")
        verdict.Flagged.push_back(30);
    if (modelCode > 300 && page.Value(8, 27) == "2")
        verdict.Flagged.push_back(54);
}

}  // namespace

PageVerdict CheckPageGrids7To9(GridAccess& page, int modelCode)
{
    PageVerdict verdict;
    try {
        RecordSettings(page);

        // The limits copied from the records, and the decimals of the settings just recorded.
        FamilyCWork work;
        StartFamilyCWork(page, work);
        FlagUnofferedOptions(page, modelCode, verdict);

        if (auto refusal = CheckFamilyCDeviceRules(page)) {
            verdict.Refused = std::move(refusal);
            return verdict;
        }

        ForEachRow(LastParsedRowOfGrid9, [&](int grid, int row, int record) {
            if (!IsBreakRow(page, grid, row, record) && !IsNumber(page.Value(grid, row)))
                throw CellRefused{record};
        });

        // Models whose last two digits are below 40 have no parameter in register 14. The new
        // limits serve from the next validation on; this one keeps the pair copied above.
        if (modelCode % 100 < 40) {
            ParameterRecord& record = ParameterTable[LowModelRecord];
            record.SetNameText("RESERVED");
            record.MinValue = -2000;
            record.MaxValue = 65535;
        }

        if (auto refusal = DeriveFamilyCLimits(page, work)) {
            verdict.Refused = std::move(refusal);
            return verdict;
        }

        ForEachRow(LastTestedRowOfGrid9, [&](int grid, int row, int record) {
            if (IsBreakRow(page, grid, row, record))
                return;
            if (OutsideLimits(RealAt(page, grid, row, record),
                              work.Limits[static_cast<std::size_t>(record)]))
                verdict.Flagged.push_back(record);
        });
    } catch (const CellRefused& refused) {
        verdict.Refused = NotValidRecord(refused.Record);
    }
    return verdict;
}
