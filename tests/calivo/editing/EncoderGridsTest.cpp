// The encoders read the grids through GridAccess: which cell each parameter comes from. Runs on
// the rules library alone, over grids held in memory.
#include <gtest/gtest.h>

#include "calivo/editing/rules/Encoders.h"
#include "tests/support/MemoryGrids.h"

namespace {

TEST(EncoderGridsTest, ParameterKComesFromRowKMod27OfGridFirstPlusKDiv27)
{
    struct Case {
        int k;
        int grid, row;
    } cases[] = {{19, 16, 20}, {31, 17, 5}, {85, 19, 5}, {118, 20, 11}, {127, 20, 20}};
    for (const Case& c : cases) {
        MemoryGrids grids("999");   // every other cell a value the test would notice
        grids.SetValue(c.grid, c.row, "123");
        EXPECT_EQ(EncodeFamilyEValue(c.k, ValueTextsOfGrids(grids, 16)), 123) << "parameter " << c.k;
    }
}

TEST(EncoderGridsTest, DecimalPointIsParameter10OfTheSameGrids)
{
    MemoryGrids grids("0");
    grids.SetValue(16, 6, "12.5");   // parameter 5, scaled by the decimal point
    grids.SetValue(16, 11, "1");     // parameter 10: one decimal
    EXPECT_EQ(EncodeFamilyEValue(5, ValueTextsOfGrids(grids, 16)), 125);
    grids.SetValue(16, 11, "0");
    EXPECT_EQ(EncodeFamilyEValue(5, ValueTextsOfGrids(grids, 16)), 13);
}

TEST(EncoderGridsTest, OnlyValueCellsAreRead)
{
    MemoryGrids grids("7");
    grids.SetName(16, 20, "100");
    grids.SetAddr(16, 20, "200");
    EXPECT_EQ(EncodeFamilyEValue(19, ValueTextsOfGrids(grids, 16)), 7);
}

} // namespace
