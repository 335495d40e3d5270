// The input range tables: sensor limits in degrees C and F, linear limits, and the records that
// must stay zero.

#include "calivo/catalogue/OptionCatalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class InputRanges : public ::testing::Test {
protected:
    void SetUp() override {
        ResetOptionCatalogue();
        BuildOptionCatalogue();
    }
    void TearDown() override { ResetOptionCatalogue(); }
};

struct SensorRow {
    int Record;
    double HighC, HighF, LowC, LowF;
};

// A sample across the table: the first and last sensors, the R/S pair with the one fractional
// limit, a sensor that starts at 0 °C / 32 °F, and the RTDs with negative °F limits.
const SensorRow SampleRows[] = {
    {0, 1000, 1832, -120, -184},  // J
    {2, 400, 752, -250, -418},    // T
    {4, 1800, 3272, 0, 32},       // B
    {5, 1767.8, 3214, 0, 32},     // R
    {6, 1767.8, 3214, 0, 32},     // S
    {7, 1300, 2372, -250, -418},  // N
    {9, 700, 1292, -210, -346},   // PT100 DIN
    {10, 600, 1112, -200, -328},  // PT100 JIS
};

TEST_F(InputRanges, SensorRecordsHoldTheirCelsiusAndFahrenheitLimitsInBothTables) {
    for (const SensorRow& row : SampleRows) {
        SCOPED_TRACE("record " + std::to_string(row.Record));
        for (const InputRangeRecord* r :
             {&InputRangeTable1[row.Record], &InputRangeTable2[row.Record]}) {
            EXPECT_EQ(r->HighC, row.HighC);
            EXPECT_EQ(r->HighF, row.HighF);
            EXPECT_EQ(r->LowC, row.LowC);
            EXPECT_EQ(r->LowF, row.LowF);
            EXPECT_EQ(r->LinearLow, 0);
            EXPECT_EQ(r->LinearHigh, 0);
        }
    }
}

TEST_F(InputRanges, EverySensorRecordIsTheSameInBothTables) {
    for (std::size_t i = 0; i < InputRangeTable1.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const InputRangeRecord& a = InputRangeTable1[i];
        const InputRangeRecord& b = InputRangeTable2[i];
        EXPECT_EQ(a.HighC, b.HighC);
        EXPECT_EQ(a.HighF, b.HighF);
        EXPECT_EQ(a.LowC, b.LowC);
        EXPECT_EQ(a.LowF, b.LowF);
        EXPECT_GT(a.HighC, a.LowC);
        EXPECT_GT(a.HighF, a.LowF);
    }
}

TEST_F(InputRanges, LinearRecordsHoldTheOffsetRegisterBoundsExceptRecord18) {
    for (std::size_t i = 11; i < InputRangeTable2.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const InputRangeRecord& r = InputRangeTable2[i];
        EXPECT_EQ(r.HighC, 0);
        EXPECT_EQ(r.HighF, 0);
        EXPECT_EQ(r.LowC, 0);
        EXPECT_EQ(r.LowF, 0);
        if (i == 18) {
            EXPECT_EQ(r.LinearLow, 0);
            EXPECT_EQ(r.LinearHigh, 0);
        } else {
            EXPECT_EQ(r.LinearLow, -19999);
            EXPECT_EQ(r.LinearHigh, 45536);
        }
    }
}

TEST_F(InputRanges, ARebuildRewritesTheSameConstants) {
    InputRangeTable1[5].HighC = 1;
    InputRangeTable2[12].LinearHigh = 2;
    BuildOptionCatalogue();
    EXPECT_EQ(InputRangeTable1[5].HighC, 1767.8);
    EXPECT_EQ(InputRangeTable2[12].LinearHigh, 45536);
    EXPECT_EQ(InputRangeTable2[18].LinearHigh, 0);
}

TEST(InputRangeBuilders, EachBuilderFillsItsOwnTable) {
    ResetOptionCatalogue();
    BuildInputRangeTableLinear();
    EXPECT_EQ(InputRangeTable2[1].HighF, 2498);
    EXPECT_EQ(InputRangeTable2[17].LinearLow, -19999);
    EXPECT_EQ(InputRangeTable1[1].HighF, 0);
    BuildInputRangeTable();
    EXPECT_EQ(InputRangeTable1[1].HighF, 2498);
    EXPECT_EQ(InputRangeTable1[1].LowF, -328);
    ResetOptionCatalogue();
}

}  // namespace
