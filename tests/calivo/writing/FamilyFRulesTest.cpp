// The family F write rules over the real default tables: which values a register takes, and
// which registers a model writes with the settings of the other parameters.
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "calivo/common/ParameterFile.h"
#include "calivo/common/ParameterLoader.h"
#include "calivo/editing/rules/Encoders.h"
#include "calivo/editing/rules/FamilyFWriteRules.h"
#include "tests/calivo/writing/WritingTables.h"

namespace {

// E(n) from a map of register values; a register not in the map reads 0.
struct Values {
    // Maps a register number to its raw value; only the registers a case names are present.
    std::map<int, int> ByRegister;
    // An unknown register reads 0 rather than failing, so a rule that reads an unset selector such
    // as E2FN or an option slot sees it at 0.
    int operator()(int reg) const
    {
        const auto it = ByRegister.find(reg);
        return it == ByRegister.end() ? 0 : it->second;
    }
};

// Packs the value reader, the table's address and the family number into the rule context; the
// table is held by pointer, so it must outlive the context.
FamilyFRuleContext ContextOf(const ParameterImage& table, int familyNumber, const Values& values)
{
    return {values, &table, familyNumber};
}

// Registers 13 and 14 (the set-point limits) at -200.0 and 1370.0, K thermocouple in degrees C.
Values KTypeSettings()
{
    // Values sit 19999 above the real value in tenths, so 17999 is -200.0 and 33699 is 1370.0.
    // Register 8 at 1 selects the K input and register 9 at 0 selects degrees C, the same codes
    // the sensor range cases use.
    return Values{{{8, 1}, {9, 0}, {13, 19999 - 2000}, {14, 19999 + 13700}}};
}

TEST(FamilyFRules, CheckParameterRuleTable)
{
    // Every case is judged against the Ulmora 4250 defaults with family number 42.
    const ParameterImage& ulmora = DefaultTable("Ulmora", 4250);
    struct Case {
        const char* What;
        int Register;
        int Value;
        std::map<int, int> Others;
        bool Accepted;
    };
    // With the K settings the set-point limits are 17999 and 33699, so 19999 - 2001 (-200.1) and
    // 19999 + 13701 (1370.1) each miss by one tenth. Alarm delays are minutes times 60 plus
    // seconds, and 99 * 60 + 59 = 5999 is the largest accepted.
    const Case cases[] = {
        {"negative value first of all", 134, -1, {}, false},
        {"set point inside the limits", 0, 19999 + 1000, {}, true},
        {"set point below the low limit", 0, 19999 - 2001, {}, false},
        {"set point above the high limit", 6, 19999 + 13701, {}, false},
        {"read-only decimal point", 10, 1, {}, false},
        {"read-only lock register", 133, 0, {}, false},
        {"low limit above the high limit", 13, 19999 + 13701, {}, false},
        {"low limit equal to the high limit", 13, 19999 + 13700, {}, true},
        {"high limit below the low limit", 14, 19999 - 2001, {}, false},
        {"input low must stay below input high", 11, 500, {{12, 500}}, false},
        {"input low one below input high", 11, 499, {{12, 500}}, true},
        {"input high one above input low", 12, 501, {{11, 500}}, true},
        {"band in degrees C up to 500.0", 17, 5000, {}, true},
        {"band in degrees C above 500.0", 17, 5001, {}, false},
        {"band in degrees F up to 900.0", 17, 9000, {{9, 1}}, true},
        {"integral time up to 3600", 18, 3600, {}, true},
        {"integral time above 3600", 18, 3601, {}, false},
        {"output 1 fault value BPLS", 22, 19998, {}, true},
        {"output 1 fault value below BPLS", 22, 19997, {}, false},
        {"hysteresis 0 refused", 23, 0, {}, false},
        {"hysteresis in degrees F at least 2", 23, 1, {{9, 1}}, false},
        {"cycle time 0 refused", 24, 0, {}, false},
        {"alarm span full range", 38, 65535, {}, true},
        {"alarm span one past a register", 38, 65536, {}, false},
        {"PL1L above PL1H", 91, 40, {{92, 30}}, false},
        {"PL1L inside", 91, 20, {{92, 30}}, true},
        {"PL1H above 100", 92, 101, {{91, 0}}, false},
        {"slave address 255", 109, 255, {}, true},
        {"slave address 256", 109, 256, {}, false},
        {"CT reading never taken", 114, 0, {}, false},
        {"heater break time up to 120.0", 118, 1200, {}, true},
        {"heater break time above 120.0", 118, 1201, {}, false},
        {"remote low above remote high", 125, 20000, {{126, 19999}}, false},
        {"calibration low equal to high", 136, 19999, {{137, 19999}}, false},
        {"alarm delay 99.59", 147, 99 * 60 + 59, {}, true},
        {"alarm delay 100.00", 147, 100 * 60, {}, false},
        {"soft-start level inside PL1", 152, 20, {{91, 10}, {92, 30}}, true},
        {"soft-start level outside PL1", 152, 31, {{91, 10}, {92, 30}}, false},
    };
    // Each case starts from the K settings, lays its other registers over them and then the
    // register under test, so the context reads the same value that is passed to the rule.
    for (const Case& c : cases) {
        Values values = KTypeSettings();
        for (auto [reg, v] : c.Others)
            values.ByRegister[reg] = v;
        values.ByRegister[c.Register] = c.Value;
        EXPECT_EQ(CheckParameterRule(ContextOf(ulmora, 42, values), c.Register, c.Value), c.Accepted) << c.What;
    }
}

TEST(FamilyFRules, ReservedRegistersAndFamilyNumbersDecideWritable)
{
    // Four default tables are loaded, because whether a register is reserved depends on the
    // model's table as well as on the family number.
    const ParameterImage& zendra = DefaultTable("Zendra", 2250);
    const ParameterImage& ulmora = DefaultTable("Ulmora", 4250);
    const ParameterImage& tervin = DefaultTable("Tervin", 6250);
    const ParameterImage& yarbelX = DefaultTable("YarbelX", 7350);
    struct Case {
        const char* What;
        const ParameterImage* Table;
        int FamilyNumber;
        int Register;
        std::map<int, int> Others;
        bool Writable;
    };
    // No K settings apply here, so every register a case does not name reads 0; the case SP2 off
    // with E2FN 0 relies on register 142 being absent.
    const Case cases[] = {
        {"SP3 reserved on a model without it", &zendra, 22, 3, {{143, 1}}, false},
        {"SP2 never on family 22", &zendra, 22, 2, {{142, 1}}, false},
        {"SP2 always on family 62", &tervin, 62, 2, {}, true},
        {"SP2 by E2FN elsewhere", &ulmora, 42, 2, {{142, 1}}, true},
        {"SP2 off with E2FN 0", &ulmora, 42, 2, {}, false},
        {"SP4 by E4FN on family 73", &yarbelX, 73, 4, {{144, 1}}, true},
        {"SP4 never on family 62", &ulmora, 62, 4, {{144, 1}}, false},
        {"input scale only for linear inputs", &ulmora, 42, 11, {{8, 14}}, false},
        {"input scale for a linear input", &ulmora, 42, 11, {{8, 15}}, true},
        {"hysteresis only for on/off", &ulmora, 42, 23, {{17, 10}}, false},
        {"option-slot registers off with all slots 0", &ulmora, 42, 124, {}, false},
        {"option-slot registers with a slot in use", &ulmora, 42, 124, {{104, 1}}, true},
        {"registers 87-90 never on family 62", &ulmora, 62, 87, {{103, 1}}, false},
        {"alarm 4 block on family 72 needs slot 3 at 6", &yarbelX, 72, 54, {{105, 5}}, false},
        {"E3FN only on four-alarm models", &ulmora, 42, 143, {}, true},
        {"E3FN not on family 72", &yarbelX, 72, 143, {}, false},
        {"soft-start values only with a soft-start time", &ulmora, 42, 152, {{151, 0}}, false},
        {"link settings with OFS1 at 1", &ulmora, 42, 109, {{103, 1}}, true},
        {"a register without a rule", &ulmora, 42, 15, {}, true},
    };
    for (const Case& c : cases) {
        const Values values{c.Others};
        EXPECT_EQ(IsParameterWritable(ContextOf(*c.Table, c.FamilyNumber, values), c.Register), c.Writable) << c.What;
    }
}

TEST(FamilyFRules, SensorRangeInTenthsAboveTheOffset)
{
    const ParameterImage& ulmora = DefaultTable("Ulmora", 4250);
    struct Case {
        int InputType;
        int Unit;
        int Value;
        bool Inside;
    };
    // The range is checked in tenths above 19999 for the selected input and unit. For example, K
    // in degrees F starts at -328.0, which is 19999 - 3280 = 16719. Unit 2 refuses 19999, while
    // linear input 16 accepts 0.
    const Case cases[] = {
        {1, 0, 19999 - 2000, true},    // K: -200.0 degrees C
        {1, 0, 19999 - 2001, false},
        {1, 0, 19999 + 13700, true},   // 1370.0
        {1, 1, 19999 - 3280, true},    // K: -328.0 degrees F
        {1, 1, 19999 + 24981, false},
        {5, 0, 19999 + 17678, true},   // R: 1767.8
        {1, 2, 19999, false},          // PU has no sensor range
        {16, 0, 0, true},              // a linear input has none either
        {-1, 0, 19999, false},         // no input type below 0: never read before the table
    };
    for (const Case& c : cases) {
        // Only the input type and the unit are set; the value under test is passed in directly
        // rather than read from a register.
        const Values values{{{8, c.InputType}, {9, c.Unit}}};
        EXPECT_EQ(CheckSensorRange(ContextOf(ulmora, 42, values), c.Value), c.Inside)
            << "input " << c.InputType << " unit " << c.Unit << " value " << c.Value;
    }
}

// The rules judge what the encoder makes of the cell texts: times in minutes and seconds.
TEST(FamilyFRules, TimesAreJudgedAsTheEncoderHoldsThem)
{
    const ParameterImage& ulmora = DefaultTable("Ulmora", 4250);
    // Raw cell texts, encoded on demand through EncodeFamilyFValue: 147 and 148 are alarm delays,
    // and 8 and 10 are the input type and the decimal point.
    std::map<int, std::string> texts = {{147, "99.59"}, {148, "100.00"}, {8, "1"}, {10, "1"}};
    // A register without a text reads as "0"; the count check guards the lookup, so operator[]
    // never inserts an entry.
    const auto textOf = [&](int reg) { return texts.count(reg) ? texts[reg] : std::string("0"); };
    const FamilyFRuleContext context{[&](int reg) { return EncodeFamilyFValue(reg, textOf, ulmora); }, &ulmora, 42};
    // 99.59 encodes to 99 * 60 + 59 = 5999 and is accepted, while 100.00 encodes to 6000, one past
    // the largest delay.
    EXPECT_TRUE(CheckParameterRule(context, 147, context.ValueOf(147)));
    EXPECT_FALSE(CheckParameterRule(context, 148, context.ValueOf(148)));
}

// A register whose record has a range starting above zero is refused outright. The default
// tables of family F have none, so the rule refuses no register that a model writes.
TEST(FamilyFRules, NoDefaultRecordHasARangeStartingAboveZero)
{
    // The eleven family F default tables, each paired with its model code.
    for (auto [model, code] : {std::pair{"Zendra", 2250}, {"Abrune", 2350}, {"Ulmora", 4250}, {"UlmoraX", 4450},
                               {"Tervin", 6250}, {"Yarbel", 7250}, {"YarbelX", 7350}, {"Varnet", 8250},
                               {"Wexlon", 8350}, {"VarnetX", 8450}, {"WexlonX", 8550}}) {
        const ParameterImage& table = DefaultTable(model, code);
        // Records sit one past their register, so register reg is record reg + 1; a RangeLow above
        // 0 would make the rule refuse that register.
        for (int reg = 0; reg < FamilyFRegisterCount; ++reg)
            EXPECT_LE(table[static_cast<std::size_t>(reg) + 1].RangeLow, 0) << model << " register " << reg;
    }
}

}  // namespace
