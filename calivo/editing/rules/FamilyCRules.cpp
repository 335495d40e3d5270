// Family C: the settings the controller itself refuses (device rules) and the derivation of every
// row's limits from the page's input types, units, decimals, process-value mode and alarm and
// output functions.

#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/common/RegisterFormat.h"
#include "calivo/editing/rules/ValidationSupport.h"

#include <cstddef>
#include <initializer_list>

using namespace validation_detail;

namespace {

// The setting cells (grid, row) and their records.
struct Cell {
    int Grid;
    int Row;
    // Record() maps a cell to its record number, 27 records to a grid from grid 7 on. Aofn {8, 6}
    // gives 27 × 1 + 6 = 33, and Pvmd {9, 12} gives 54 + 12 = 66. StartFamilyCWork walks the same
    // mapping backwards.
    int Record() const { return 27 * (Grid - 7) + Row; }
};

// Each setting's record follows from Record(): In1 is 36, Dp1 38, Pvmd 66, Spmd 69 and Pb1 11. A
// CellRefused thrown for a cell carries this number.
constexpr Cell Aofn{8, 6};
constexpr Cell In1{8, 9};
constexpr Cell In1u{8, 10};
constexpr Cell Dp1{8, 11};
constexpr Cell In1Low{8, 12};
constexpr Cell In1High{8, 13};
constexpr Cell SpLow{8, 14};
constexpr Cell SpHigh{8, 15};
constexpr Cell In2{8, 16};
constexpr Cell In2u{8, 17};
constexpr Cell Dp2{8, 18};
constexpr Cell Out1{8, 23};
constexpr Cell Out2{8, 27};
constexpr Cell A1fn{9, 4};
constexpr Cell A2fn{9, 7};
constexpr Cell Pvmd{9, 12};
constexpr Cell Spmd{9, 15};
constexpr Cell Pb1{7, 11};
constexpr Cell Pb2{7, 17};

// The raw VALUE text. Several rules compare it as text (for example == "0"), so "00" or " 0" would
// not match.
std::string Text(const GridAccess& page, Cell c)
{
    return page.Value(c.Grid, c.Row);
}

// Reads the cell through WholeAt, passing the cell's record so a refusal can name it.
int Whole(const GridAccess& page, Cell c)
{
    return WholeAt(page, c.Grid, c.Row, c.Record());
}

double Real(const GridAccess& page, Cell c)
{
    return RealAt(page, c.Grid, c.Row, c.Record());
}

// Exact string equality only; no trimming and no numeric comparison.
bool IsAnyOf(const std::string& text, std::initializer_list<std::string_view> texts)
{
    for (std::string_view t : texts)
        if (text == t)
            return true;
    return false;
}

// Joins the fragments end to end with no separator, so any spacing must already be inside the
// fragments.
Refusal Rule(std::initializer_list<std::string_view> fragments, std::string_view caption)
{
    Refusal r;
    for (std::string_view fragment : fragments)
        r.Text += fragment;
    r.Caption = caption;
    return r;
}

// Records whose limits are temperature differences: a °F limit becomes a °C one by × 5/9 alone.
bool IsDifferenceRecord(int record)
{
    switch (record) {
    case 4: case 6: case 10: case 11: case 17: case 20: case 21: case 22: return true;
    default: return false;
    }
}

// The linear limits by number of decimals; false for a count without a row.
bool LinearRow(int decimals, LimitPair& pair)
{
    // Rows are stored as {Max, Min}. With 2 decimals the limits are −128.8 to 235.2. The 0-decimal
    // row spans 45536 − (−19999) = 65535, one full register.
    static constexpr LimitPair rows[4] = {
        {45536, -19999}, {2512, -1128}, {235.2, -128.8}, {7.52, -19.99}};
    if (decimals < 0 || decimals > 3)
        return false;
    pair = rows[decimals];
    return true;
}

// The set-point limits by number of decimals (records 41 and 42).
bool SetPointRow(int decimals, int record, LimitPair& pair)
{
    // Decimals 0 has its own row, and record 42 with 3 decimals takes a minimum of −19 instead of
    // −19.99. Every other count falls through to LinearRow, so a count above 3 leaves `pair`
    // untouched and returns false.
    if (decimals == 0) {
        pair = {25280, -11128};
        return true;
    }
    if (decimals == 3 && record == 42) {
        pair = {7.52, -19};
        return true;
    }
    return LinearRow(decimals, pair);
}

// Run reads every setting once into the members, then fills work_.Limits and work_.Units step by
// step. The steps depend on their order: UnitTable must come before SetPointLimits (which reads
// Unit(41)), and the input ranges must be converted to °C before the alarms and SP2 copy them.
class LimitDerivation {
public:
    LimitDerivation(GridAccess& page, FamilyCWork& work) : page_(page), work_(work) {}

    void Run();

private:
    // Limits and Unit index without a bounds check. Decimals returns an empty optional for record
    // 0 or a record past the array, so such rows are skipped rather than read out of range.
    LimitPair& Limits(int record) { return work_.Limits[static_cast<std::size_t>(record)]; }
    int& Unit(int record) { return work_.Units[static_cast<std::size_t>(record)]; }
    const std::optional<int>& Decimals(int record) const
    {
        static const std::optional<int> none;
        if (record < 1 || static_cast<std::size_t>(record) >= work_.Decimals.size())
            return none;
        return work_.Decimals[static_cast<std::size_t>(record)];
    }
    // Callers pass (min, max), but LimitPair holds {Max, Min}, so the order is swapped here.
    void Set(int record, double min, double max) { Limits(record) = LimitPair{max, min}; }
    // The flag is always 0, so whether a value gets the −32 offset depends only on the PVMD text.
    double ToCelsius(double x) const { return ToCelsiusIfNeeded(0, x, pvmdText_); }

    void UnitTable();
    void SetPointLimits();
    // The set point of an alarm or of SP2 following input 1 or input 2.
    void FollowInput1(int record);
    void FollowInput2(int record);
    void DifferenceAndUnitLimits();

    GridAccess& page_;
    FamilyCWork& work_;
    std::string pvmdText_;
    // upv_ is the unit of the process value: input 2's unit for PVMD 1, otherwise input 1's.
    int in1_ = 0, u1_ = 0, u2_ = 0, upv_ = 0, pvmd_ = 0, spmd_ = 0, aofn_ = 0, a1fn_ = 0, a2fn_ = 0;
    int dp1_ = 0, dp2_ = 0;
    // l1_/h1_ and l2_/h2_ are the current ranges of inputs 1 and 2. They are converted to °C in
    // place before FollowInput1 and FollowInput2 copy them.
    double l1_ = 0, h1_ = 0, l2_ = 0, h2_ = 0;
};

void LimitDerivation::Run()
{
    // Settings. Their option lists hold whole numbers; a setting without limits to derive from
    // (an input type without an input range record, a PVMD that names neither input) is refused.
    aofn_ = Whole(page_, Aofn);
    in1_ = Whole(page_, In1);
    u1_ = Whole(page_, In1u);
    dp1_ = Whole(page_, Dp1);
    u2_ = Whole(page_, In2u);
    dp2_ = Whole(page_, Dp2);
    a1fn_ = Whole(page_, A1fn);
    a2fn_ = Whole(page_, A2fn);
    pvmd_ = Whole(page_, Pvmd);
    spmd_ = Whole(page_, Spmd);
    pvmdText_ = Text(page_, Pvmd);
    // This check keeps the InputRangeTable2 index below within 0 to 18. A refusal here or at the
    // PVMD check comes before any limit or unit is written.
    if (in1_ < 0 || in1_ > 18)
        throw CellRefused{In1.Record()};
    if (pvmd_ < 0 || pvmd_ > 3)
        throw CellRefused{Pvmd.Record()};
    // PVMD 0, 2 and 3 all take input 1's unit.
    upv_ = pvmd_ == 1 ? u2_ : u1_;

    // The unit of every row from the unit settings; a sensor on input 1 (type below 11) caps
    // record 38 at 1.
    UnitTable();
    if (in1_ < 11)
        Limits(38).Max = 1;

    // The ranges of the two inputs: input 1 from its type (linear, °C or °F), input 2 the
    // register's full range.
    const InputRangeRecord& range = InputRangeTable2[static_cast<std::size_t>(in1_)];
    // Types 11 and up are linear and use the linear columns. For a sensor, the In1u text "0" picks
    // the °C columns and any other text picks °F.
    if (in1_ > 10) {
        l1_ = range.LinearLow;
        h1_ = range.LinearHigh;
    } else if (Text(page_, In1u) == "0") {
        l1_ = range.LowC;
        h1_ = range.HighC;
    } else {
        l1_ = range.LowF;
        h1_ = range.HighF;
    }
    // Input 2 always starts from the full register range, −19999 to 45536.
    l2_ = -19999;
    h2_ = 45536;

    // The set point limits (records 41 and 42); the set point itself lies between the page's
    // SP low and SP high.
    SetPointLimits();
    // Record 1 is set after SetPointLimits and does not depend on it.
    Set(1, Real(page_, SpLow), Real(page_, SpHigh));

    // A current transformer on input 2.
    if (Text(page_, In2) == "1") {
        Set(3, -1999, 4553);
        Set(5, -1999, 4553);
        Set(16, -1999, 4553);
    }

    // Linear inputs shown in °C: their ranges in °C.
    if (in1_ > 10 && Text(page_, In1u) == "0") {
        // With PVMD "0" or "1", 45536 becomes (45536 − 32) × 5/9 = 25280 and −19999 becomes about
        // −11128, matching SetPointRow's 0-decimal row. With PVMD "2" or "3" only × 5/9 is
        // applied.
        l1_ = ToCelsius(l1_);
        h1_ = ToCelsius(h1_);
    }
    if (Text(page_, In2u) == "0") {
        l2_ = ToCelsius(l2_);
        h2_ = ToCelsius(h2_);
    }

    // The alarm set points follow the input their alarm function watches.
    const auto alarm = [this](int record, int function) {
        // Functions 0–7 and 10–13 follow input 1 and 8–9 follow input 2. Any other function keeps
        // the limits set so far; 14 and 15 are given the full range at the end of Run.
        if ((function >= 0 && function <= 7) || (function >= 10 && function <= 13))
            FollowInput1(record);
        else if (function == 8 || function == 9)
            FollowInput2(record);
    };
    alarm(3, a1fn_);
    alarm(5, a2fn_);

    // Set point 2 follows the input of the process-value mode.
    if (pvmd_ == 1)
        FollowInput2(16);
    else
        FollowInput1(16);

    // The ramp rate: 0 to 500 in °C, else 0 to 900, scaled by the row's decimals less one.
    if (const auto& d = Decimals(7)) {
        // The ramp's unit comes from Unit(7), which is upv_ when SPMD is 1 or 2, otherwise from
        // input 1. With d = 1 the °C limit stays 500; d = 0 gives 5000 (dp −1 means × 10); d = 2
        // gives 50.
        const bool rampByPv = spmd_ == 1 || spmd_ == 2;
        const bool celsius = rampByPv ? Unit(7) == 0 : u1_ == 0;
        Set(7, 0, ApplyDecimalPoint(*d - 1, celsius ? 500 : 900));
    }

    // Difference, percent and °C rows from their stored limits.
    DifferenceAndUnitLimits();

    // The scale of input 1: a linear input's low and high; a sensor shows 0 and 28.
    if (in1_ > 10) {
        // Input 1's scale records 39 and 40. In °C they take LinearRow by DP1. Otherwise the full
        // register range is scaled by the row's decimals, so 1 decimal gives −1999.9 to 4553.6.
        for (int record : {39, 40}) {
            LimitPair pair;
            if (u1_ == 0) {
                if (LinearRow(dp1_, pair))
                    Limits(record) = pair;
            } else if (const auto& d = Decimals(record)) {
                Set(record, ApplyDecimalPoint(*d, -19999), ApplyDecimalPoint(*d, 45536));
            }
        }
    } else {
        // This is the only step that writes the page. A sensor input's scale cells are overwritten
        // with 0 and 28.
        page_.SetValue(In1Low.Grid, In1Low.Row, "0");
        page_.SetValue(In1High.Grid, In1High.Row, "28");
    }

    // The scale of input 2.
    for (int record : {46, 47}) {
        LimitPair pair;
        if (u2_ == 0) {
            if (LinearRow(dp2_, pair))
                Limits(record) = pair;
        } else if (const auto& d = Decimals(record)) {
            Set(record, ApplyDecimalPoint(*d, -19999), ApplyDecimalPoint(*d, 45536));
        }
    }

    // Loop break and sensor break alarms take any value.
    if (a1fn_ == 14 || a1fn_ == 15)
        Set(3, -19999, 45536);
    if (a2fn_ == 14 || a2fn_ == 15)
        Set(5, -19999, 45536);
}

// Unit codes as the rest of the file reads them: 0 is treated as °C, 3 as percent (limits 0 to
// 100), and 4 is the default StartFamilyCWork gives every record.
void LimitDerivation::UnitTable()
{
    // Functions 2–5 use the process value's unit, 6–7 and 10–13 input 1's, and 8–9 input 2's. Any
    // other function reduces the alarm's own input unit to 0 or 1.
    const auto alarmUnit = [this](int function, int ownUnit) {
        if (function >= 2 && function <= 5)
            return upv_;
        if (function == 6 || function == 7)
            return u1_;
        if (function == 8 || function == 9)
            return u2_;
        if (function >= 10 && function <= 13)
            return u1_;
        return ownUnit == 0 ? 0 : 1;
    };
    const int unitA1 = alarmUnit(a1fn_, u1_);
    for (int record : {3, 4, 21})
        Unit(record) = unitA1;
    const int unitA2 = alarmUnit(a2fn_, u2_);
    for (int record : {5, 6, 22})
        Unit(record) = unitA2;

    // The ramp has a unit only when SPMD is 1 or 2; otherwise it stays at the default 4.
    Unit(7) = spmd_ == 1 || spmd_ == 2 ? upv_ : 4;

    int analogUnit = 4;
    // Analog-output functions 0, 2 and 3 follow input 1, 1 follows input 2, 4 the process value
    // and 5 percent. Any other function leaves 4.
    switch (aofn_) {
    case 0: case 2: case 3: analogUnit = u1_; break;
    case 1: analogUnit = u2_; break;
    case 4: analogUnit = upv_; break;
    case 5: analogUnit = 3; break;
    default: break;
    }
    Unit(34) = analogUnit;
    Unit(35) = analogUnit;

    for (int record : {1, 11, 16, 17, 20, 41, 42})
        Unit(record) = upv_;
    for (int record : {8, 23, 24})
        Unit(record) = 3;
    for (int record : {10, 39, 40})
        Unit(record) = u1_;
    for (int record : {46, 47})
        Unit(record) = u2_;
}

void LimitDerivation::SetPointLimits()
{
    // Case 1 is °C, a sensor on input 1 and PVMD 0: both set points take −1128 to 2512. Case 2
    // applies only to a linear input 1 with PVMD 0, or to PVMD 1. Anything else keeps the table
    // limits from StartFamilyCWork.
    if (Unit(41) == 0 && in1_ < 11 && pvmd_ == 0) {
        Set(41, -1128, 2512);
        Set(42, -1128, 2512);
        return;
    }
    if (!((in1_ > 10 && pvmd_ == 0) || pvmd_ == 1))
        return;
    if (Unit(41) != 0) {
        for (int record : {41, 42}) {
            if (const auto& d = Decimals(record)) {
                const ParameterRecord& stored = ParameterTable[static_cast<std::size_t>(record)];
                // The stored limits are scaled by decimals less one, so a 0-decimal row is
                // multiplied by 10. A stored maximum of 4553 then becomes 45530, which the table
                // below recognises as full range.
                Set(record, ApplyDecimalPoint(*d - 1, stored.MinValue),
                    ApplyDecimalPoint(*d - 1, stored.MaxValue));
            }
        }
        // The stored maxima name the register's full range at its number of decimals.
        struct Full { double StoredMax, Low, High; };
        static constexpr Full fulls[4] = {
            {45530, -19999, 45536}, {4553, -1999.9, 4553.6},
            {455.3, -199.99, 455.36}, {45.53, -19.999, 45.536}};
        for (const Full& f : fulls) {
            // A match needs both scaled maxima to equal the marker exactly. Without a match, the
            // scaled stored limits stay.
            if (Limits(41).Max == f.StoredMax && Limits(42).Max == f.StoredMax) {
                Set(41, f.Low, f.High);
                Set(42, f.Low, f.High);
                break;
            }
        }
    } else if (const auto& d = Decimals(41)) {
        // Both records use record 41's decimals for the °C row.
        for (int record : {41, 42}) {
            LimitPair pair;
            if (SetPointRow(*d, record, pair))
                Limits(record) = pair;
        }
    }
}

void LimitDerivation::FollowInput1(int record)
{
    // For a sensor input the alarm or SP2 simply takes the input range. For a linear input with
    // decimals, that range is replaced by the °C row or by the range scaled to the row's decimals.
    Set(record, l1_, h1_);
    if (in1_ <= 10)
        return;
    const auto& d = Decimals(record);
    if (!d)
        return;
    LimitPair pair;
    if (u1_ == 0) {
        if (LinearRow(*d, pair))
            Limits(record) = pair;
    } else if (u1_ > 0) {
        Set(record, ApplyDecimalPoint(*d, l1_), ApplyDecimalPoint(*d, h1_));
    }
}

void LimitDerivation::FollowInput2(int record)
{
    // Unlike FollowInput1, there is no sensor case here. Every nonzero unit, negative ones
    // included, scales the range.
    Set(record, l2_, h2_);
    const auto& d = Decimals(record);
    if (!d)
        return;
    LimitPair pair;
    if (u2_ == 0) {
        if (LinearRow(*d, pair))
            Limits(record) = pair;
    } else {
        Set(record, ApplyDecimalPoint(*d, l2_), ApplyDecimalPoint(*d, h2_));
    }
}

void LimitDerivation::DifferenceAndUnitLimits()
{
    // Records 1–3 and 36 onwards are not revisited here. Those limits come from the set-point,
    // alarm and scale steps.
    for (int record = 4; record <= 35; ++record) {
        const auto& d = Decimals(record);
        // A row without decimals reads "BPLS" and takes no limit test.
        if (!d)
            continue;
        const ParameterRecord& stored = ParameterTable[static_cast<std::size_t>(record)];
        const double min = stored.MinValue;
        const double max = stored.MaxValue;
        const int unit = Unit(record);
        if (IsDifferenceRecord(record)) {
            LimitPair pair;
            // In °C a difference row is scaled by 5/9 with no −32 offset, so a stored maximum of
            // 180 becomes 100. Records 20, 21 and 22 use fixed °C limits instead.
            if (unit == 0) {
                if (record == 20)
                    pair = {55.6, 0.1};
                else if (record == 21 || record == 22)
                    pair = {10, 0.1};
                else
                    pair = {max * 5 / 9, min * 5 / 9};
            } else {
                pair = {max, min};
            }
            // The decimals-less-one scaling matches SetPointLimits and the ramp rule.
            Set(record, ApplyDecimalPoint(*d - 1, pair.Min), ApplyDecimalPoint(*d - 1, pair.Max));
            continue;
        }
        // These three keep the limits the alarm, set point 2 and ramp rules gave them.
        const std::string name = stored.NameString();
        if (name == "A2SP" || name == "SP2" || name == "RAMP")
            continue;
        // Units other than 0 and 3 keep the stored limits from StartFamilyCWork.
        if (unit == 0)
            Set(record, ToCelsius(min), ToCelsius(max));
        else if (unit == 3)
            Set(record, 0, 100);
    }
}

}  // namespace

// A nonzero flag returns x unchanged. PVMD text sorting before "2" gets the full conversion (212
// becomes 100). Other PVMD text gets × 5/9 only (180 becomes 100). The comparison is lexical, not
// numeric.
double ToCelsiusIfNeeded(int flag, double x, std::string_view pvmdText)
{
    if (flag != 0)
        return x;
    if (pvmdText < std::string_view("2"))
        return (x - 32) * 5 / 9;
    return x * 5 / 9;
}

// dp −1 multiplies by 10, and 1 to 3 divide by powers of ten. Every other value, 0 included,
// returns x unchanged.
double ApplyDecimalPoint(int dp, double x)
{
    switch (dp) {
    case -1: return x * 10;
    case 1: return x * 0.1;
    case 2: return x * 0.01;
    case 3: return x * 0.001;
    default: return x;
    }
}

namespace {

// The rules are tested in order and the first one that matches is returned, so at most one refusal
// comes back. The Whole reads below can throw CellRefused, which CheckFamilyCDeviceRules turns
// into a refusal.
std::optional<Refusal> DeviceRules(const GridAccess& page)
{
    const std::string pvmd = Text(page, Pvmd);
    const std::string spmd = Text(page, Spmd);
    const std::string out1 = Text(page, Out1);
    const std::string out2 = Text(page, Out2);
    const std::string a1fn = Text(page, A1fn);
    const std::string a2fn = Text(page, A2fn);

    if (pvmd == "0" && spmd == "3")
        return Rule({"Er01: Illegal setup values used: PV1 is used for",
                     "both PVMD and SPMD that is meaningless for control.",
                     " Please do the corrective action."},
                    "Er01");
    if (pvmd == "1" && spmd == "4")
        return Rule({"Er02: Illegal setup values used: PV2 is used for",
                     "both PVMD and SPMD that is meaningless for control.",
                     " Please do the corrective action."},
                    "Er02");
    if (IsAnyOf(pvmd, {"2", "3"}) && IsAnyOf(spmd, {"3", "4"}))
        return Rule({"Er03: Illegal setup values used: P1-2 or P2-1 ",
                     "is used for PVMD while PV1 or PV2 is used for SPMD. Dependent ",
                     "values are used for PV and SV will produce incorrect result of control. ",
                     "Please do the corrective action."},
                    "Er03");
    // OUT2 "1" is refused when OUT1 is also "1", or when either proportional band reads "0".
    if (out2 == "1" && (out1 == "1" || Text(page, Pb1) == "0" || Text(page, Pb2) == "0"))
        return Rule({"Er04: Illegal setup values used: COOL is used for OUT2, ",
                     "but DIRT(cooling action) is already used for OUT1 or PID mode is ",
                     "not used for OUT1(that is PB1 or PB2=0, and TI1 or TI2=0)",
                     "Please do the corrective action."},
                    "Er04");

    const int a1 = Whole(page, A1fn);
    const int a2 = Whole(page, A2fn);
    // Alarm functions 10–13, SPMD 3 or 4, and PVMD 2 or 3 all combine both inputs. Those modes
    // then need equal unit and decimal texts on the two inputs.
    const bool dependsOnBothInputs = (a1 >= 10 && a1 <= 13) || (a2 >= 10 && a2 <= 13) ||
                                     IsAnyOf(spmd, {"3", "4"}) || IsAnyOf(pvmd, {"2", "3"});
    if (dependsOnBothInputs &&
        (Text(page, In1u) != Text(page, In2u) || Text(page, Dp1) != Text(page, Dp2)))
        return Rule({"Er05: Illegal setup values used: unequal IN1U and IN2U ",
                     "or unequal DP1 and DP2 while P1-2 or P2-1 is used for PVMD or, ",
                     "PV1 or PV2 is used for SPMD or P1.2.H, P1.2.L, D1.2.H or D1.2.L ",
                     "are used for A1FN or A2FN. ", "Please do the corrective action."},
                    "Er05");
    if (out2 == "2" && a2fn == "0")
        return Rule({"Er06: Illegal setup values used: OUT2 select = AL2 ", "but A2FN select NONE.",
                     "Please do the corrective action."},
                    "Er06");
    if (a1fn == "1" && a2fn == "1")
        return Rule({"Er07: Illegal setup values used: Dwell timer(TIMR) ",
                     "is selected for both A1FN and A2FN. ", "Please do the corrective action."},
                    "Er07");

    // The same linear input is numbered 9 higher in the IN1 list than in the IN2 list.
    const bool inputTypesDiffer = Whole(page, In1) - 9 != Whole(page, In2);
    // IN1 20 with IN2 11 counts as the same input type (20 − 9 = 11). Any IN1 below 9 can never
    // match an IN2 of 0 or more.
    if (IsAnyOf(a1fn, {"12", "13"}) || IsAnyOf(a2fn, {"12", "13"})) {
        if (inputTypesDiffer)
            return Rule({"Error: Illegal setup values used: Input types of IN1 and IN2 ",
                         "are different while A1FN or A2FN is selected for D1.2.H or D1.2.L ! ",
                         "Please do the corrective action."},
                        "Error!");
    }
    // This is a lexical comparison, so PVMD "2" and "3" trigger the rule.
    if (pvmd > std::string_view("1") && inputTypesDiffer)
        return Rule({"Error: Illegal setup values used: Input types of IN1 and IN2 ",
                     "are different while PVMD is selected for P1-2 or P2-1. ",
                     "Please do the corrective action."},
                    "Error!");
    return std::nullopt;
}

}  // namespace

// A CellRefused from any Whole read is returned as the NotValidRecord refusal for that record
// instead of propagating.
std::optional<Refusal> CheckFamilyCDeviceRules(const GridAccess& page)
{
    try {
        return DeviceRules(page);
    } catch (const CellRefused& refused) {
        return NotValidRecord(refused.Record);
    }
}

// This must run before DeriveFamilyCLimits, which starts from these table limits, units and
// decimals.
void StartFamilyCWork(const GridAccess& page, FamilyCWork& work)
{
    for (std::size_t r = 1; r < work.Limits.size(); ++r) {
        // Every record starts with its table limits and unit 4.
        work.Limits[r] = LimitPair{ParameterTable[r].MaxValue, ParameterTable[r].MinValue};
        work.Units[r] = 4;
    }
    for (int record = 1; record <= 74; ++record) {
        // This inverts Cell::Record(): record 33 gives grid 7 + 32 / 27 = 8 and row 32 % 27 + 1 =
        // 6.
        const int grid = 7 + (record - 1) / 27;
        const int row = (record - 1) % 27 + 1;
        const std::string name = RecordName(record);
        // Only O1FT on grid 8 or O2FT on grid 9 showing "BPLS" loses its decimals. Rows without
        // decimals are then skipped by every limit step that reads Decimals.
        const bool breakValue = page.Value(grid, row) == "BPLS" &&
                                ((grid == 8 && name == "O1FT") || (grid == 9 && name == "O2FT"));
        work.Decimals[static_cast<std::size_t>(record)] =
            breakValue ? std::nullopt : std::optional<int>(DecimalClassOfParameter(record));
    }
}

std::optional<Refusal> DeriveFamilyCLimits(GridAccess& page, FamilyCWork& work)
{
    try {
        LimitDerivation(page, work).Run();
    } catch (const CellRefused& refused) {
        // Limits written before the throw stay in `work`.
        return NotValidRecord(refused.Record);
    }
    return std::nullopt;
}
