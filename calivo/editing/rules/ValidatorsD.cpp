// Page rules of family D (grids 13 and 14). Its limits come from no input range table: sensor
// limits are fixed numbers per unit, linear limits follow the unit and the resolution (RESO).
// Input types 0 to 12 are sensors (11 "PTDN" and 12 "PTJS" included), 13 and above linear.

#include "calivo/editing/rules/ValidationSupport.h"

#include <cstddef>

using namespace validation_detail;

namespace {

constexpr std::string_view Reserved = "RESERVED";

using LimitsD = std::array<LimitPair, 55>;

enum : int {
    RecLow2 = 2, RecLow3 = 3, RecPv = 4, RecInpt = 10, RecUnit = 11, RecReso = 12, RecW13 = 13,
    RecW14 = 14, RecShift = 15, RecBand = 21, RecP2 = 29, RecP3 = 30, RecP4 = 31, RecP5 = 32,
    RecBand2 = 47,
};

constexpr int LastSensorInput = 12;

void ParsePass(const GridAccess& page)
{
    for (int row = 1; row <= 27; ++row)
        if (page.Name(13, row) != Reserved && !IsNumber(page.Value(13, row)))
            throw CellRefused{row};
    for (int row = 1; row <= 24; ++row)
        if (page.Name(14, row) != Reserved && !IsNumber(page.Value(14, row)))
            throw CellRefused{27 + row};
}

struct Bounds {
    double W13, W14, P2, P3, P4, P5;
};

void SensorLimits(LimitsD& limits, bool celsius, const Bounds& b)
{
    const auto byUnit = [celsius](double c, double f) { return celsius ? c : f; };
    const double low = byUnit(-1128, -1999);
    const double high = byUnit(2512, 4553);
    SetLimits(limits, RecPv, low, high);
    SetLimits(limits, RecShift, byUnit(-200, -360), byUnit(200, 360));
    SetLimits(limits, RecBand, 0.1, byUnit(10, 18));
    SetLimits(limits, RecP2, low, b.P3);
    SetLimits(limits, RecP3, b.P2, high);
    SetLimits(limits, RecP4, low, b.P5);
    SetLimits(limits, RecP5, b.P4, high);
    SetLimits(limits, RecBand2, 0.1, byUnit(10, 18));
}

void LinearLimits(LimitsD& limits, bool celsius, int reso, const Bounds& b)
{
    double spanLow = 0, spanHigh = 0;
    LimitPair shift, band;
    if (celsius) {
        struct Row { double SpanLow, SpanHigh, Shift, BandLow, BandHigh; };
        static constexpr Row byReso[4] = {
            {-11128, 25280, 2000, 1, 100},
            {-1128, 2512, 200, 0.1, 10},
            {-128.8, 235.2, 20, 0.01, 1},
            {-19.99, 7.52, 2, 0.001, 0.1},
        };
        // A resolution without a row leaves every linear row as it was.
        if (reso < 0 || reso > 3)
            return;
        const Row& r = byReso[reso];
        spanLow = r.SpanLow;
        spanHigh = r.SpanHigh;
        shift = LimitPair{r.Shift, -r.Shift};
        band = LimitPair{r.BandHigh, r.BandLow};
    } else {
        // The °F limits are rescaled by RESO; a RESO that names no number of decimals has none.
        if (reso < 0 || reso > 3)
            throw CellRefused{RecReso};
        spanLow = Rescaled(-19999, reso);
        spanHigh = Rescaled(45536, reso);
        shift = LimitPair{Rescaled(3600, reso), Rescaled(-3600, reso)};
        band = LimitPair{Rescaled(180, reso), Rescaled(1, reso)};
    }
    SetLimits(limits, RecPv, spanLow, spanHigh);
    SetLimits(limits, RecW13, spanLow, b.W14);
    SetLimits(limits, RecW14, b.W13, spanHigh);
    limits[RecShift] = shift;
    limits[RecBand] = band;
    limits[RecBand2] = band;
    SetLimits(limits, RecP2, spanLow, b.P3);
    SetLimits(limits, RecP3, b.P2, spanHigh);
    SetLimits(limits, RecP4, spanLow, b.P5);
    SetLimits(limits, RecP5, b.P4, spanHigh);
}

}  // namespace

PageVerdict CheckPageGrids13And14(GridAccess& page)
{
    PageVerdict verdict;
    try {
        // The settings are read before the parse pass, so they are checked here.
        const int unit = WholeAt(page, 13, 11, RecUnit);
        const int reso = WholeAt(page, 13, 12, RecReso);
        LimitsD limits = RecordLimits<55>();
        const bool sensor = WholeAt(page, 13, 10, RecInpt) <= LastSensorInput;
        limits[RecReso].Max = sensor ? 1 : 3;

        ParsePass(page);

        const Bounds b{RealAt(page, 13, 13, RecW13), RealAt(page, 13, 14, RecW14),
                       RealAt(page, 14, 2, RecP2),   RealAt(page, 14, 3, RecP3),
                       RealAt(page, 14, 4, RecP4),   RealAt(page, 14, 5, RecP5)};
        // Every UNIT but 0 (negative ones too) takes the °F rules.
        const bool celsius = unit == 0;
        if (sensor)
            SensorLimits(limits, celsius, b);
        else
            LinearLimits(limits, celsius, reso, b);
        SetLimits(limits, RecLow2, b.P2, b.P3);
        SetLimits(limits, RecLow3, b.P4, b.P5);

        for (int row = 1; row <= 27; ++row) {
            const std::string name = page.Name(13, row);
            if (name == Reserved || name == "PV.LO" || name == "PV.HI")
                continue;
            if (OutsideLimits(RealAt(page, 13, row, row), limits[static_cast<std::size_t>(row)]))
                verdict.Flagged.push_back(row);
        }
        for (int row = 1; row <= 24; ++row) {
            const int record = 27 + row;
            if (page.Name(14, row) == Reserved)
                continue;
            if (OutsideLimits(RealAt(page, 14, row, record), limits[static_cast<std::size_t>(record)]))
                verdict.Flagged.push_back(record);
        }
    } catch (const CellRefused& refused) {
        verdict.Flagged.clear();
        verdict.Refused = NotValidRecord(refused.Record);
    }
    return verdict;
}
