// Page rules of families A (grids 1 and 2) and B (grids 4 and 5). Both families share one row
// layout: the first grid holds the input, control and output-1 settings (records 1 to 27), the
// second the output-2, alarm and communication settings (records 28 to 52). Family B has no
// alarm of its own: its OUT2 also takes the alarm functions, and it has no ALFN row.

#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/editing/rules/ValidationSupport.h"

#include <cstddef>

using namespace validation_detail;

namespace {

constexpr std::string_view Reserved = "RESERVED";
constexpr std::string_view Bpls = "BPLS";
// The value that "BPLS" stands for in the O1FT and O2FT rows.
constexpr double BplsValue = -0.1;

using LimitsAB = std::array<LimitPair, 53>;

struct FamilyAB {
    bool IsA;
    int First;   // grid of records 1 to 27
    int Second;  // grid of records 28 to 52
};

// Record indexes of the rows the rules name.
enum : int {
    RecSp2 = 2, RecSp3 = 3, RecInpt = 5, RecUnit = 6, RecDp = 7, RecV8 = 8, RecV9 = 9, RecV10 = 10,
    RecV11 = 11, RecShift = 12, RecPb = 15, RecTi = 16, RecOut1 = 18, RecO1ft = 20, RecO1hy = 21,
    RecRr = 25, RecOut2 = 26, RecO2ft = 29, RecO2hy = 30, RecAlfn = 34, RecAlhy = 37,
};

// "Er04": output 2 used for cooling needs PID control and reverse action on output 1.
Refusal Er04Family()
{
    return {std::string("Er04: ") + "Illegal setup value been used: " +
                "Before COOL is used for OUT2, DIRT(Cooling action) has " +
                "already been used for OUT1, or PID mode is not used for OUT1" +
                "(that is PB = 0, and / or TI = 0).",
            "Er04"};
}

struct Settings {
    int Inpt = 0;
    int Unit = 0;
    int Dp = 0;
    int Out2 = 0;
    int Alfn = 0;
    double Pb = 0.0;
    double V8 = 0.0;
    double V10 = 0.0;
    double V11 = 0.0;

    bool Linear() const { return Inpt >= 11; }
    bool Celsius() const { return Unit == 0; }
    // A UNIT below 0 names neither unit: the rows whose limits follow the unit keep the limits
    // of their records.
    bool HasUnit() const { return Unit >= 0; }
    double ByUnit(double c, double f) const { return Celsius() ? c : f; }
};

// Parse pass: every row must hold a number, except reserved rows and "BPLS" in the row of the
// output that may carry it.
void ParsePass(const GridAccess& page, const FamilyAB& family)
{
    for (int row = 1; row <= 27; ++row) {
        const std::string name = page.Name(family.First, row);
        const std::string value = page.Value(family.First, row);
        if (name == Reserved || (name == "O1FT" && value == Bpls))
            continue;
        if (!IsNumber(value))
            throw CellRefused{row};
    }
    for (int row = 1; row <= 25; ++row) {
        const std::string name = page.Name(family.Second, row);
        const std::string value = page.Value(family.Second, row);
        if (name == Reserved || (name == "O2FT" && value == Bpls))
            continue;
        if (!IsNumber(value))
            throw CellRefused{27 + row};
    }
}

// The settings the rules read. They hold option numbers, so a setting with a fraction (only a
// file or an edit outside the option list can put one there) is refused like a text that is not
// a number, and so is an input type below 0, which would name no input range record.
Settings ReadSettings(const GridAccess& page, const FamilyAB& family)
{
    const int g1 = family.First;
    Settings s;
    s.Inpt = WholeAt(page, g1, 5, RecInpt);
    s.Unit = WholeAt(page, g1, 6, RecUnit);
    s.Dp = WholeAt(page, g1, 7, RecDp);
    WholeAt(page, g1, 16, RecTi);
    WholeAt(page, g1, 18, RecOut1);
    s.Out2 = WholeAt(page, g1, 26, RecOut2);
    if (family.IsA)
        s.Alfn = WholeAt(page, family.Second, 7, RecAlfn);
    if (s.Inpt < 0)
        throw CellRefused{RecInpt};
    // Linear limits are rescaled by DP; a DP that names no number of decimals has no such limits.
    if (s.Linear() && (s.Dp < 0 || s.Dp > 3))
        throw CellRefused{RecDp};
    s.Pb = RealAt(page, g1, 15, RecPb);
    s.V8 = RealAt(page, g1, 8, RecV8);
    s.V10 = RealAt(page, g1, 10, RecV10);
    s.V11 = RealAt(page, g1, 11, RecV11);
    return s;
}

// The output-fault rows (O1FT, O2FT): on/off outputs take 0 or 1, proportional ones a percentage
// or "BPLS".
void OutputFaultLimits(LimitsAB& limits, const Settings& s)
{
    if (s.Pb > 0)
        SetLimits(limits, RecO1ft, -0.1, 100);
    else if (s.Pb == 0)
        SetLimits(limits, RecO1ft, 0, 1);
    if (s.Out2 == 0 || s.Out2 == 8)
        SetLimits(limits, RecO2ft, -0.1, 100);
    else if (s.Out2 >= 1 && s.Out2 <= 7)
        SetLimits(limits, RecO2ft, 0, 1);
}

void SensorLimits(LimitsAB& limits, const Settings& s, const FamilyAB& family)
{
    SetLimits(limits, 1, s.V10, s.V11);
    limits[RecDp].Max = 1;
    OutputFaultLimits(limits, s);
    if (!s.HasUnit())
        return;

    const InputRangeRecord& range = InputRangeTable1[static_cast<std::size_t>(s.Inpt)];
    const double sh = s.Celsius() ? range.HighC : range.HighF;
    const double sl = s.Celsius() ? range.LowC : range.LowF;
    const double dev = s.ByUnit(200, 360);

    switch (s.Out2) {
    case 0: SetLimits(limits, RecSp2, 0.1, sh); break;
    case 1: if (!family.IsA) SetLimits(limits, RecSp2, 0.1, 4553.6); break;
    case 2: case 3: SetLimits(limits, RecSp2, -dev, dev); break;
    case 4: case 5: if (!family.IsA) SetLimits(limits, RecSp2, -dev, dev); break;
    case 6: case 7: SetLimits(limits, RecSp2, sl, sh); break;
    case 8: SetLimits(limits, RecSp2, 0.1, 45536); break;
    default: break;
    }
    if (family.IsA) {
        switch (s.Alfn) {
        case 0: SetLimits(limits, RecSp3, 0.1, 45536); break;
        // In °F the limit stays 45536, not 4553.6.
        case 1: SetLimits(limits, RecSp3, 0.1, s.ByUnit(4553.6, 45536)); break;
        case 2: case 3: case 4: case 5: SetLimits(limits, RecSp3, -dev, dev); break;
        case 6: case 7: SetLimits(limits, RecSp3, sl, sh); break;
        default: break;
        }
    }
    SetLimits(limits, RecV10, sl, sh);
    SetLimits(limits, RecV11, s.V10, sh);
    SetLimits(limits, RecShift, -dev, dev);
    SetLimits(limits, RecPb, 0, s.ByUnit(500, 900));
    SetLimits(limits, RecO1hy, 0.1, s.ByUnit(50, 90));
    SetLimits(limits, RecRr, 0, s.ByUnit(500, 900));
    SetLimits(limits, RecO2hy, 0.1, s.ByUnit(50, 90));
    if (family.IsA)
        SetLimits(limits, RecAlhy, 0.1, s.ByUnit(50, 90));
}

void LinearLimits(LimitsAB& limits, const Settings& s, const FamilyAB& family)
{
    const int dp = s.Dp;
    const auto scaled = [dp](double b) { return Rescaled(b, dp); };
    const auto setScaled = [&](int record, double min, double max) {
        SetLimits(limits, record, scaled(min), scaled(max));
    };

    limits[RecDp].Max = 3;
    OutputFaultLimits(limits, s);
    SetLimits(limits, 1, s.V10, s.V11);
    if (!s.HasUnit())
        return;

    // Input scale and set-point range (rows 8 to 11).
    if (s.Celsius()) {
        struct Row { double Low8, High8, Step9, High9, Low10, High10; };
        static constexpr Row byDp[4] = {
            {-11128, 25280, 28, 25280, -11128, 25280},
            {-1128, 2512, 3, 2512, -1128, 2512},
            {-128.8, 234.9, 0.3, 235.2, -128.8, 235.2},
            {-19.999, 7.492, 0.028, 7.52, -19.999, 7.52},
        };
        const Row& r = byDp[dp];
        SetLimits(limits, RecV8, r.Low8, r.High8);
        SetLimits(limits, RecV9, s.V8 + r.Step9, r.High9);
        SetLimits(limits, RecV10, r.Low10, r.High10);
        SetLimits(limits, RecV11, s.V10, r.High10);
    } else {
        SetLimits(limits, RecV8, scaled(-19999), scaled(45536));
        SetLimits(limits, RecV9, s.V8 + scaled(50), scaled(45536));
        SetLimits(limits, RecV10, scaled(-19999), scaled(45536));
        SetLimits(limits, RecV11, s.V10, scaled(45536));
    }

    const double dev = s.ByUnit(2000, 3600);
    const double pvLow = s.ByUnit(-11128, -19999);
    const double pvHigh = s.ByUnit(25280, 45536);

    // Row 2 by OUT2; its bounds are rescaled whichever pair it has (its record's too), except the
    // one-decimal timer of family B.
    bool rescaleSp2 = true;
    switch (s.Out2) {
    case 0: case 8: SetLimits(limits, RecSp2, 1, 45536); break;
    case 1:
        if (!family.IsA) {
            SetLimits(limits, RecSp2, 0.1, 4553.6);
            rescaleSp2 = false;
        }
        break;
    case 2: case 3: SetLimits(limits, RecSp2, -dev, dev); break;
    case 4: case 5: if (!family.IsA) SetLimits(limits, RecSp2, -dev, dev); break;
    case 6: case 7: SetLimits(limits, RecSp2, pvLow, pvHigh); break;
    default: break;
    }
    if (rescaleSp2)
        setScaled(RecSp2, limits[RecSp2].Min, limits[RecSp2].Max);

    if (family.IsA) {
        switch (s.Alfn) {
        case 0: SetLimits(limits, RecSp3, 1, 45536); break;
        case 1: SetLimits(limits, RecSp3, 0.1, 4553.6); break;
        case 2: case 3: case 4: case 5: SetLimits(limits, RecSp3, -dev, dev); break;
        case 6: case 7: SetLimits(limits, RecSp3, s.ByUnit(1, -19999), 45536); break;
        default: break;
        }
        if (s.Alfn != 1)
            setScaled(RecSp3, limits[RecSp3].Min, limits[RecSp3].Max);
    }

    setScaled(RecShift, -dev, dev);
    setScaled(RecPb, 0, s.ByUnit(5000, 9000));
    SetLimits(limits, RecRr, 0, scaled(s.ByUnit(5000, 9000)));
    setScaled(RecO1hy, 1, s.ByUnit(500, 900));
    setScaled(RecO2hy, 1, s.ByUnit(500, 900));
    if (family.IsA)
        setScaled(RecAlhy, 1, s.ByUnit(500, 900));
}

// The range pass of family A, and of family B's linear inputs.
void RangePassA(const GridAccess& page, const FamilyAB& family, const Settings& s,
                const LimitsAB& limits, PageVerdict& verdict)
{
    const auto flag = [&verdict](int record) { verdict.Flagged.push_back(record); };
    const auto exactlyOnOff = [](const LimitPair& p) { return p.Max == 1 && p.Min == 0; };

    for (int row = 1; row <= 27; ++row) {
        const std::string name = page.Name(family.First, row);
        const std::string value = page.Value(family.First, row);
        if (name == Reserved)
            continue;
        if (value == Bpls) {
            // An on/off output 1 has no break value.
            if (s.Pb == 0)
                flag(row);
            continue;
        }
        const double v = RealAt(page, family.First, row, row);
        bool out = OutsideLimits(v, limits[static_cast<std::size_t>(row)]);
        if (s.Linear() && name == "O1FT" && exactlyOnOff(limits[RecO1ft]) && v != 0 && v != 1)
            out = true;
        if (out)
            flag(row);
    }
    for (int row = 1; row <= 25; ++row) {
        const int record = 27 + row;
        const std::string name = page.Name(family.Second, row);
        const std::string value = page.Value(family.Second, row);
        if (name == Reserved)
            continue;
        if (value == Bpls) {
            // "BPLS" stands for -0.1: judged against the row's own limits, it is refused exactly
            // where output 2 is an on/off output ([0, 1]) and accepted where it may carry a
            // break value ([-0.1, 100]), as the O1FT row is.
            if (OutsideLimits(BplsValue, limits[static_cast<std::size_t>(record)]))
                flag(record);
            continue;
        }
        const double v = RealAt(page, family.Second, row, record);
        bool out = OutsideLimits(v, limits[static_cast<std::size_t>(record)]);
        if (s.Linear() && name == "O2FT" && exactlyOnOff(limits[RecO2ft]) && v != 0 && v != 1)
            out = true;
        if (out)
            flag(record);
    }
}

// The range pass of family B's sensor inputs: "BPLS" is judged by the output settings alone and
// the O1FT/O2FT rows have no exactness test.
void RangePassBSensor(const GridAccess& page, const FamilyAB& family, const Settings& s,
                      const LimitsAB& limits, PageVerdict& verdict)
{
    for (int row = 1; row <= 27; ++row) {
        const std::string name = page.Name(family.First, row);
        const std::string value = page.Value(family.First, row);
        if (name == Reserved || (s.Pb != 0 && value == Bpls))
            continue;
        if (value == Bpls || OutsideLimits(RealAt(page, family.First, row, row),
                                           limits[static_cast<std::size_t>(row)]))
            verdict.Flagged.push_back(row);
    }
    const bool out2CarriesBreak = s.Out2 >= 1 && s.Out2 <= 8;
    for (int row = 1; row <= 25; ++row) {
        const int record = 27 + row;
        const std::string name = page.Name(family.Second, row);
        const std::string value = page.Value(family.Second, row);
        if (name == Reserved || (out2CarriesBreak && value == Bpls))
            continue;
        if (value == Bpls || OutsideLimits(RealAt(page, family.Second, row, record),
                                           limits[static_cast<std::size_t>(record)]))
            verdict.Flagged.push_back(record);
    }
}

PageVerdict CheckFamilyAB(GridAccess& page, const FamilyAB& family)
{
    PageVerdict verdict;
    const int g1 = family.First;
    try {
        if (family.IsA) {
            const std::string out2 = page.Value(g1, 26);
            if (out2 == "1" || out2 == "4" || out2 == "5") {
                verdict.Refused = NotValidOption("OUT2");
                return verdict;
            }
        }

        ParsePass(page, family);

        if (!family.IsA) {
            for (int row = 18; row <= 25; ++row) {
                if (page.Value(family.Second, row) == "18") {
                    verdict.Refused = NotValidOption(page.Name(family.Second, row));
                    return verdict;
                }
            }
        }

        // Er04 reads only PB, TI and OUT1, so it is reported before any setting that the limits
        // need is refused.
        if (page.Value(g1, 26) == "8") {
            const bool pidOff = RealAt(page, g1, 15, RecPb) == 0 || WholeAt(page, g1, 16, RecTi) == 0;
            if (pidOff || WholeAt(page, g1, 18, RecOut1) != 0) {
                verdict.Refused = Er04Family();
                return verdict;
            }
        }

        const Settings s = ReadSettings(page, family);

        LimitsAB limits = RecordLimits<53>();
        if (s.Linear())
            LinearLimits(limits, s, family);
        else
            SensorLimits(limits, s, family);

        if (family.IsA || s.Linear())
            RangePassA(page, family, s, limits, verdict);
        else
            RangePassBSensor(page, family, s, limits, verdict);
    } catch (const CellRefused& refused) {
        verdict.Flagged.clear();
        verdict.Refused = NotValidRecord(refused.Record);
    }
    return verdict;
}

}  // namespace

PageVerdict CheckPageGrids1And2(GridAccess& page)
{
    return CheckFamilyAB(page, FamilyAB{true, 1, 2});
}

PageVerdict CheckPageGrids4And5(GridAccess& page)
{
    return CheckFamilyAB(page, FamilyAB{false, 4, 5});
}
