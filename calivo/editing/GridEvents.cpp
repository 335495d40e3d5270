// The blink of out-of-range rows: once a second the ADDR cells of the rows that the last page
// validation flagged go blank for half a second while the notice is hidden.

#include "calivo/Unit1.h"
#include "calivo/common/EditState.h"
#include "calivo/common/ModelState.h"
#include "calivo/common/ParameterRecord.h"
#include "calivo/editing/Validation.h"
#include "calivo/services/RegisterLink.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Rows of one grid that blink: rows 1..LastRow, whose record (and flag entry) is FirstRecord + row - 1.
struct BlinkRows {
    int Grid;
    int LastRow;
    int FirstRecord;
};

struct BlinkSet {
    const std::uint8_t* Flags;
    std::size_t FlagCount;
    std::vector<BlinkRows> Rows;
};

// The validated rows of the model family of `modelCode`, or an empty set (600, 2000 to 3000).
BlinkSet BlinkSetFor(int modelCode)
{
    const auto set = [](const auto& flags, std::vector<BlinkRows> rows) {
        return BlinkSet{flags.data(), flags.size(), std::move(rows)};
    };
    if (modelCode > 600 && modelCode < 2000)
        return set(RangeFlags.FamilyA, {{1, 27, 1}, {2, 25, 28}});
    const bool familyD = (modelCode > 200 && modelCode < 300) || (modelCode > 500 && modelCode < 600) ||
                         (modelCode >= 3601 && modelCode <= 3699);
    if (modelCode > 3000 && !familyD)
        return set(RangeFlags.FamilyB, {{4, 27, 1}, {5, 25, 28}});
    if (familyD)
        return set(RangeFlags.FamilyD, {{13, 27, 1}, {14, 24, 28}});
    if (modelCode < 600)
        return set(RangeFlags.FamilyC, {{7, 27, 1}, {8, 27, 28}, {9, 4, 55}});
    return BlinkSet{nullptr, 0, {}};
}

}  // namespace

void TForm1::Timer1Timer(TObject*)
{
    const BlinkSet blink = BlinkSetFor(ModelCode);
    if (!blink.Rows.empty()) {
        OutOfRangeLabel->Visible = false;
        OutOfRangeLabel->Caption = " ";
        for (const BlinkRows& rows : blink.Rows) {
            for (int row = 1; row <= rows.LastRow; ++row) {
                const auto entry = static_cast<std::size_t>(rows.FirstRecord + row - 1);
                if (entry < blink.FlagCount && blink.Flags[entry] == 1)
                    Grid(rows.Grid)->Cells[0][row] = " ";
            }
        }
        Delay(500);
        OutOfRangeLabel->Caption = "Input values out of range !!";
        OutOfRangeLabel->Visible = true;
        for (const BlinkRows& rows : blink.Rows) {
            for (int row = 1; row <= rows.LastRow; ++row) {
                const auto record = static_cast<std::size_t>(rows.FirstRecord + row - 1);
                Grid(rows.Grid)->Cells[0][row] = ParameterTable[record].AddrString();
            }
        }
    }
    if (OutOfRangeActive == 0)
        OutOfRangeLabel->Visible = false;
}
