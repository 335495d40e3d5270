// The device rules of family C and the limits derived from a family C page, as tables over the
// Morvik default page held in memory.
#include <cmath>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/common/FormatState.h"
#include "calivo/common/NumberText.h"
#include "calivo/common/ParameterRecord.h"
#include "tests/calivo/editing/ValidationPages.h"

namespace {

// Every test starts from the option catalogue and the Morvik family table, and TearDown resets the
// catalogue so no later test sees them.
class FamilyCRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildOptionCatalogue();
        ASSERT_TRUE(LoadFamilyTable(Morvik));
    }
    void TearDown() override { ResetOptionCatalogue(); }

    // Edits are applied in order to a fresh default family C page, so a later edit of the same
    // cell wins.
    MemoryPage Page(const std::vector<CellEdit>& edits)
    {
        MemoryPage page = DefaultPage(PageFamily::C);
        Apply(page, edits);
        return page;
    }
};

// What the validator records before it derives anything: the eight settings of the page.
void RecordSettings(const MemoryPage& page)
{
    // These fields must be filled before StartFamilyCWork and DeriveFamilyCLimits run, the order
    // the limits loop follows. The refusal cases skip this step because their edited cells, such
    // as "x" or "1.0", are no whole numbers.
    FamilyCSettings.In1Type = StrToInt(page.Value(8, 9));
    FamilyCSettings.In2Type = StrToInt(page.Value(8, 16));
    FamilyCSettings.PvMode = StrToInt(page.Value(9, 12));
    FamilyCSettings.AoFunction = StrToInt(page.Value(8, 6));
    FamilyCSettings.Dp1 = StrToInt(page.Value(8, 11));
    FamilyCSettings.Dp2 = StrToInt(page.Value(8, 18));
    FamilyCSettings.A1Function = StrToInt(page.Value(9, 4));
    FamilyCSettings.A2Function = StrToInt(page.Value(9, 7));
}

TEST_F(FamilyCRules, DeviceRulesInTheirOrder)
{
    // An empty Caption means CheckFamilyCDeviceRules returned nothing.
    struct Case {
        const char* What;
        std::vector<CellEdit> Edits;
        std::string Caption;  // "" for no rule
    } cases[] = {
        {"the default page", {}, ""},
        {"PV1 for both PVMD and SPMD", {{9, 12, "0"}, {9, 15, "3"}}, "Er01"},
        {"PVMD PV1, SPMD PV2 with equal units", {{9, 12, "0"}, {9, 15, "4"}}, ""},
        {"PVMD PV1, SPMD PV2 with unequal units", {{9, 12, "0"}, {9, 15, "4"}, {8, 17, "1"}}, "Er05"},
        {"PV2 for both PVMD and SPMD", {{9, 12, "1"}, {9, 15, "4"}}, "Er02"},
        {"P2-1 with SPMD PV2, Er03 before Er05", {{9, 12, "3"}, {9, 15, "4"}, {8, 17, "1"}}, "Er03"},
        {"COOL with PB1 0.0 (not \"0\")", {{8, 27, "1"}, {8, 23, "0"}, {7, 11, "0.0"}}, ""},
        {"COOL with PB1 0", {{8, 27, "1"}, {8, 23, "0"}, {7, 11, "0"}}, "Er04"},
        {"COOL with PB2 0", {{8, 27, "1"}, {7, 17, "0"}}, "Er04"},
        {"COOL with direct output 1", {{8, 27, "1"}, {8, 23, "1"}}, "Er04"},
        {"A1FN P12H with unequal units", {{9, 4, "10"}, {8, 10, "0"}, {8, 17, "1"}}, "Er05"},
        {"A1FN P12H with unequal decimals", {{9, 4, "10"}, {8, 11, "1"}}, "Er05"},
        {"A1FN LB is no two-input alarm", {{9, 4, "14"}, {8, 17, "1"}}, ""},
        {"AL2 output without alarm 2", {{8, 27, "2"}, {9, 7, "0"}}, "Er06"},
        {"AL2 output with alarm 2", {{8, 27, "2"}, {9, 7, "1"}}, ""},
        {"dwell timer on both alarms", {{9, 4, "1"}, {9, 7, "1"}}, "Er07"},
        {"D12L with the same input on both", {{9, 7, "13"}, {8, 9, "11"}, {8, 16, "2"}}, ""},
        {"D12L with different inputs", {{9, 7, "13"}, {8, 9, "11"}, {8, 16, "3"}}, "Error!"},
        {"P1-2 with the same input on both", {{9, 12, "2"}, {8, 9, "11"}, {8, 16, "2"}}, ""},
        {"P1-2 with different inputs", {{9, 12, "2"}, {8, 9, "11"}, {8, 16, "3"}}, "Error!"},
        {"P1-2 with unequal units is Er05 first", {{9, 12, "2"}, {8, 10, "0"}, {8, 17, "1"}}, "Er05"},
        {"two rules: only the first is reported", {{9, 12, "0"}, {9, 15, "3"}, {9, 4, "1"}, {9, 7, "1"}}, "Er01"},
    };
    for (const Case& c : cases) {
        // Only the first rule that fails is returned. The rule order decides, for example, that
        // Er03 is reported before Er05 and Er01 before Er07.
        const auto refusal = CheckFamilyCDeviceRules(Page(c.Edits));
        EXPECT_EQ(refusal ? refusal->Caption : std::string(), c.Caption) << c.What;
    }
}

TEST_F(FamilyCRules, RuleMessagesJoinTheirFragmentsWithoutBlanks)
{
    const auto er01 = CheckFamilyCDeviceRules(Page({{9, 12, "0"}, {9, 15, "3"}}));
    ASSERT_TRUE(er01);
    // The message fragments are joined with no separator, so "forboth" and "NONE.Please" are
    // expected exactly as written.
    EXPECT_EQ(er01->Text, "Er01: Illegal setup values used: PV1 is used forboth PVMD and SPMD that is "
                          "meaningless for control. Please do the corrective action.");
    const auto er04 = CheckFamilyCDeviceRules(Page({{8, 27, "1"}, {8, 23, "1"}}));
    ASSERT_TRUE(er04);
    EXPECT_EQ(er04->Text, "Er04: Illegal setup values used: COOL is used for OUT2, but DIRT(cooling action) "
                          "is already used for OUT1 or PID mode is not used for OUT1(that is PB1 or PB2=0, "
                          "and TI1 or TI2=0)Please do the corrective action.");
    const auto er06 = CheckFamilyCDeviceRules(Page({{8, 27, "2"}, {9, 7, "0"}}));
    ASSERT_TRUE(er06);
    EXPECT_EQ(er06->Text, "Er06: Illegal setup values used: OUT2 select = AL2 but A2FN select NONE.Please do "
                          "the corrective action.");
    const auto alarm = CheckFamilyCDeviceRules(Page({{9, 4, "12"}, {8, 9, "11"}, {8, 16, "3"}}));
    ASSERT_TRUE(alarm);
    EXPECT_EQ(alarm->Text, "Error: Illegal setup values used: Input types of IN1 and IN2 are different while "
                           "A1FN or A2FN is selected for D1.2.H or D1.2.L ! Please do the corrective action.");
}

TEST_F(FamilyCRules, LimitsFollowThePage)
{
    struct Case {
        const char* What;
        std::vector<CellEdit> Edits;
        int Record;
        double Min;
        double Max;
        // Tweak runs after the table is reloaded and before the page is built, so its changes to
        // ParameterTable apply to that case only.
        std::function<void()> Tweak = {};
    };
    const std::vector<Case> cases = {
        {"J in °C, alarm PV1H", {{8, 9, "0"}, {8, 10, "0"}, {9, 4, "6"}}, 3, -120, 1000},
        {"J in °F, alarm PV1H", {{8, 9, "0"}, {8, 10, "1"}, {9, 4, "6"}}, 3, -184, 1832},
        {"4-20 in °F, one decimal", {{8, 9, "11"}, {8, 10, "1"}, {8, 11, "1"}, {9, 4, "6"}}, 3,
         -19999 * 0.1, 45536 * 0.1},
        {"4-20 in °C, two decimals", {{8, 9, "11"}, {8, 10, "0"}, {8, 11, "2"}, {9, 4, "6"}}, 3, -128.8, 235.2},
        {"alarm PV2H in process units", {{9, 4, "8"}, {8, 17, "2"}, {8, 18, "0"}}, 3, -19999, 45536},
        {"loop break alarm", {{9, 4, "14"}}, 3, -19999, 45536},
        {"sensor break alarm 2", {{9, 7, "15"}}, 5, -19999, 45536},
        {"IN2 CT, alarm NONE: input 1 range", {{8, 16, "1"}, {9, 4, "0"}}, 3, -200, 1370},
        {"IN2 CT, alarm out of every list", {{8, 16, "1"}, {9, 4, "99"}}, 3, -1999, 4553},
        {"ramp by PV in °C, one decimal", {{9, 15, "1"}}, 7, 0, 500},
        {"ramp by PV in °F", {{9, 15, "1"}, {8, 10, "1"}}, 7, 0, 900},
        {"ramp by PV in °C, two decimals", {{9, 15, "1"}, {8, 11, "2"}}, 7, 0, 50},
        {"a percentage ignores its record", {}, 8, 0, 100,
         [] { ParameterTable[8].MinValue = 5; ParameterTable[8].MaxValue = 7; }},
        {"a temperature difference in °C", {}, 10, 0, 200, [] { ParameterTable[10].MinValue = 0; }},
        {"output 1 hysteresis in °C", {}, 20, 0.1, 55.6},
        {"set point 1 between the page's limits", {{8, 14, "0"}, {8, 15, "500"}}, 1, 0, 500},
        {"sensor set-point limits in °C", {}, 41, -1128, 2512},
        {"PV2 in °F, full range at one decimal", {{9, 12, "1"}, {8, 17, "1"}, {8, 18, "1"}}, 41, -19999, 45536},
        {"PV2 in °F, full range at two decimals", {{9, 12, "1"}, {8, 17, "1"}, {8, 18, "2"}}, 42, -1999.9,
         4553.6},
        {"linear input 1 scale in °C, DP1 3", {{8, 9, "11"}, {8, 10, "0"}, {8, 11, "3"}}, 39, -19.99, 7.52},
        {"input 2 scale in °F", {{8, 17, "1"}, {8, 18, "2"}}, 46, -19999 * 0.01, 45536 * 0.01},
        // A row whose value is "BPLS" has no decimals: its limits are left alone, never scaled
        // by a count that was not set.
        {"a BPLS row keeps its record's limits", {{8, 9, "11"}, {8, 10, "1"}, {8, 12, "BPLS"}}, 39, -19999, 45536,
         [] { ParameterTable[39].SetNameText("O1FT"); }},
    };
    for (const Case& c : cases) {
        // The table is reloaded for every case because a Tweak from an earlier case may have
        // changed it.
        ASSERT_TRUE(LoadFamilyTable(Morvik));
        if (c.Tweak) c.Tweak();
        MemoryPage page = Page(c.Edits);
        RecordSettings(page);
        FamilyCWork work;
        StartFamilyCWork(page, work);
        // An empty result means the page was accepted. Any refusal stops the case before its
        // limits are read.
        ASSERT_FALSE(DeriveFamilyCLimits(page, work)) << c.What;
        // Record indexes work.Limits directly, and Min and Max are compared as doubles.
        const LimitPair& p = work.Limits[static_cast<std::size_t>(c.Record)];
        EXPECT_DOUBLE_EQ(p.Min, c.Min) << c.What;
        EXPECT_DOUBLE_EQ(p.Max, c.Max) << c.What;
    }
}

TEST_F(FamilyCRules, SensorInputsGetTheFixedInputScale)
{
    MemoryPage page = Page({{8, 12, "5"}, {8, 13, "7"}});
    RecordSettings(page);
    FamilyCWork work;
    StartFamilyCWork(page, work);
    ASSERT_FALSE(DeriveFamilyCLimits(page, work));
    // Deriving the limits rewrites the page itself, replacing the entered 5 and 7 with the fixed
    // scale 0 and 28.
    EXPECT_EQ(page.Value(8, 12), "0");
    EXPECT_EQ(page.Value(8, 13), "28");
}

TEST_F(FamilyCRules, SettingsWithoutLimitsAreRefused)
{
    // Each case sets one cell outside what its setting accepts, including the IN1 values 19 and -1
    // and a decimal text in IN2U. The refusal must equal NotValidRefusal for the named setting.
    const std::pair<CellEdit, std::string> cases[] = {
        {{8, 9, "19"}, "IN1"}, {{8, 9, "-1"}, "IN1"}, {{9, 12, "4"}, "PVMD"}, {{9, 15, "x"}, "SPMD"},
        {{8, 17, "1.0"}, "IN2U"},
    };
    for (const auto& [edit, name] : cases) {
        MemoryPage page = Page({edit});
        FamilyCWork work;
        StartFamilyCWork(page, work);
        const auto refusal = DeriveFamilyCLimits(page, work);
        ASSERT_TRUE(refusal) << edit.Text;
        EXPECT_EQ(*refusal, NotValidRefusal(name));
    }
}

TEST(FamilyCConversions, CelsiusAndDecimalPoint)
{
    // With unit 0, DP "0" or "1" converts as (212 - 32) / 1.8 = 100, while DP "2" or "3" gives 212
    // / 1.8 ≈ 117.78. Units 1 and 2 return 212 unchanged.
    EXPECT_NEAR(ToCelsiusIfNeeded(0, 212, "2"), 117.777777777778, 1e-9);
    EXPECT_NEAR(ToCelsiusIfNeeded(0, 212, "3"), 117.777777777778, 1e-9);
    EXPECT_DOUBLE_EQ(ToCelsiusIfNeeded(0, 212, "0"), 100);
    EXPECT_DOUBLE_EQ(ToCelsiusIfNeeded(0, 212, "1"), 100);
    EXPECT_DOUBLE_EQ(ToCelsiusIfNeeded(1, 212, "0"), 212);
    EXPECT_DOUBLE_EQ(ToCelsiusIfNeeded(2, 212, "2"), 212);

    // DP -1 multiplies by 10, DP 0 leaves the value unchanged, and DP 2 and 3 divide by 100 and
    // 1000. DPs 7 and -2 leave the value as it was.
    EXPECT_DOUBLE_EQ(ApplyDecimalPoint(-1, 4553), 45530);
    EXPECT_DOUBLE_EQ(ApplyDecimalPoint(0, 4553), 4553);
    EXPECT_DOUBLE_EQ(ApplyDecimalPoint(2, 45530), 455.3);
    EXPECT_DOUBLE_EQ(ApplyDecimalPoint(3, 45530), 45.53);
    EXPECT_DOUBLE_EQ(ApplyDecimalPoint(7, 12.5), 12.5);
    EXPECT_DOUBLE_EQ(ApplyDecimalPoint(-2, 12.5), 12.5);
}

}  // namespace
