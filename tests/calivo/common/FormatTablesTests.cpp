// The initialised formatting tables: the scaling pairs as one flat table and as one array per
// selector, and the format codes (every index is covered exactly once at compile time; these
// tests check the contents against the codes the encoders and writers rely on).

#include "calivo/common/FormatTables.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Checks the initialised scale table, its per-selector lookup and the three format code tables
// against fixed expected values. ExpectPair compares one entry's low and high bounds and tags any
// failure with its position in the flat table. The first two tests check the pairs in the flat
// table and the pointers FindScalePair returns into it. The code tests check chosen indices one at
// a time, and a final test checks which distinct codes each table holds.
void ExpectPair(const ScalePair& pair, double low, double high, int position)
{
    EXPECT_EQ(pair.ScaleLow, low) << "pair " << position;
    EXPECT_EQ(pair.ScaleHigh, high) << "pair " << position;
}

// The flat table repeats a signed pattern of five pairs at starts 0, 10, 20 and 26 and an unsigned
// pattern at 5 and 15; for example i = 2 with start 10 expects ScaleTable[12] to be -199.99 to
// 455.36.
TEST(ScaleTable, ThirtyTwoConsecutivePairs)
{
    const ScalePair signedPairs[5] = {
        {-19999, 45536}, {-1999.9, 4553.6}, {-199.99, 455.36}, {-19.999, 45.536}, {-1999.9, 4553.6}};
    const ScalePair unsignedPairs[5] = {
        {0, 65535}, {0, 6553.5}, {0, 655.35}, {0, 65.535}, {0, 6553.5}};
    for (int i = 0; i < 5; ++i) {
        for (int start : {0, 10, 20, 26})
            ExpectPair(ScaleTable[start + i], signedPairs[i].ScaleLow, signedPairs[i].ScaleHigh,
                       start + i);
        for (int start : {5, 15})
            ExpectPair(ScaleTable[start + i], unsignedPairs[i].ScaleLow,
                       unsignedPairs[i].ScaleHigh, start + i);
    }
    // Positions 25 and 31 are checked on their own because the blocks starting at 20 and 26 hold
    // six pairs, one more than the loop covers.
    ExpectPair(ScaleTable[25], -1999.9, 4553.6, 25);
    ExpectPair(ScaleTable[31], -1999.9, 4553.6, 31);
}

TEST(ScaleTable, EachSelectorHasItsOwnArray)
{
    // Selectors 1, 2, 4 and 5 own five pairs at 0, 5, 10 and 15, while 6 and 7 own six at 20 and
    // 26, so {4, 3, 13} is 10 + 3. Out-of-range indices, gaps such as 3, and a number taken from
    // the table itself all give null.
    const struct {
        int selector;
        int index;
        int pair;  // position in ScaleTable, -1 for none
    } cases[] = {
        {1, 0, 0},   {1, 4, 4},   {1, 5, -1},  {2, 0, 5},   {2, 1, 6},  {2, 5, -1},
        {4, 0, 10},  {4, 3, 13},  {5, 4, 19},  {5, 5, -1},  {6, 0, 20}, {6, 5, 25},
        {6, 6, -1},  {7, 0, 26},  {7, 5, 31},  {7, 6, -1},  {1, -1, -1}, {7, 255, -1},
        {0, 0, -1},  {3, 0, -1},  {8, 0, -1},  {-19999, 0, -1},
    };
    for (const auto& c : cases) {
        // Pointers are compared, so the lookup must return the address inside ScaleTable, not an
        // equal pair stored elsewhere.
        const ScalePair* pair = FindScalePair(c.selector, c.index);
        if (c.pair < 0)
            EXPECT_EQ(pair, nullptr) << "selector " << c.selector << " index " << c.index;
        else
            EXPECT_EQ(pair, &ScaleTable[c.pair]) << "selector " << c.selector << " index " << c.index;
    }
    // Checking every selector from -2 to 9 makes 3, 0 and 8 fail just as the values outside that
    // span do.
    const std::set<int> selectors = {1, 2, 4, 5, 6, 7};
    for (int s = -2; s <= 9; ++s)
        EXPECT_EQ(IsScaleSelector(s), selectors.count(s) == 1) << s;
}

// An index into a code table and the code expected there.
struct CodeCase {
    int index;
    int code;
};

TEST(FormatCodeTables, FamilyCRangeBoundaries)
{
    // Neighbouring indices such as 22 and 23, or 33 and 34, sit on either side of a change in
    // code, so they pin where each run starts and ends.
    const CodeCase cases[] = {
        {0, 0},   {1, 6},    {2, 1},    {3, 10},   {4, 8},    {5, 11},   {6, 8},    {7, 6},
        {9, 0},   {10, 4},   {22, 4},   {23, 0},   {33, 0},   {34, 9},   {35, 9},   {36, 0},
        {39, 4},  {40, 4},   {41, 6},   {42, 6},   {46, 5},   {47, 5},   {58, 0},   {76, 0},
        {77, 1},  {81, 2},   {82, 1},   {91, 1},   {92, 0},   {93, 7},   {108, 0},  {109, 7},
        {110, 0}, {114, 1},  {118, 2},  {120, 8},  {123, 6},  {126, 3},  {131, 12}, {135, 4},
        {136, 5}, {137, 8},  {145, 2},  {146, 6},  {149, 6},
    };
    for (const CodeCase& c : cases)
        EXPECT_EQ(FormatCodeTableC[c.index], c.code) << "record " << c.index;
}

TEST(FormatCodeTables, FamilyEAgreesWithTheRegistersTheWriterSends)
{
    // The family E writer's own list of the codes of the registers it writes.
    const CodeCase written[] = {
        {0, 4},  {1, 7},  {2, 5},  {5, 4},  {6, 4},  {7, 4},  {8, 8},  {9, 8},  {10, 8},
        {11, 8}, {12, 4}, {13, 4}, {14, 8}, {15, 8}, {16, 4}, {17, 4}, {18, 8}, {19, 0},
        {20, 2}, {21, 2}, {22, 2}, {23, 2}, {24, 2}, {25, 1}, {26, 2}, {27, 2}, {28, 1},
        {29, 2}, {30, 2}, {33, 8}, {34, 0}, {35, 2}, {36, 1}, {37, 2}, {38, 2}, {39, 2},
        {42, 8}, {43, 8}, {44, 8}, {45, 8}, {46, 2}, {47, 2}, {48, 4}, {49, 4}, {51, 8},
        {52, 2}, {53, 2}, {54, 4}, {55, 4}, {56, 1}, {57, 8}, {58, 8}, {59, 8}, {60, 8},
        {61, 2}, {62, 8}, {63, 8}, {64, 2}, {66, 8}, {67, 8}, {68, 2}, {70, 8}, {71, 8},
        {72, 8}, {73, 8}, {74, 8}, {75, 8}, {76, 8}, {77, 8}, {123, 0}, {124, 9}, {125, 9},
        {126, 9}, {127, 0},
    };
    for (const CodeCase& c : written)
        EXPECT_EQ(FormatCodeTableE[c.index], c.code) << "register " << c.index;

    // Registers the writer does not send are pinned as well, so a change to them is still noticed.
    const CodeCase others[] = {
        {3, 1},   {4, 1},   {107, 3}, {111, 0}, {112, 3}, {118, 0}, {128, 4}, {130, 3},
        {134, 7}, {136, 5}, {137, 4}, {138, 5}, {139, 1}, {142, 1}, {143, 0}, {149, 0},
    };
    for (const CodeCase& c : others)
        EXPECT_EQ(FormatCodeTableE[c.index], c.code) << "register " << c.index;
}

TEST(FormatCodeTables, FamilyFRangeBoundaries)
{
    // As for family C, pairs such as 90 and 91 or 106 and 107 fall on either side of a change in
    // code.
    const CodeCase cases[] = {
        {0, 4},   {6, 4},   {7, 5},   {8, 0},   {10, 0},  {11, 4},  {14, 4},   {17, 10},
        {19, 1},  {22, 5},  {23, 10}, {24, 1},  {27, 10}, {30, 5},  {33, 5},   {36, 10},
        {43, 10}, {50, 10}, {57, 10}, {61, 2},  {68, 1},  {71, 2},  {77, 1},   {80, 1},
        {81, 2},  {82, 2},  {83, 1},  {90, 1},  {91, 0},  {106, 0}, {107, 4},  {140, 2},
        {147, 2}, {151, 2}, {152, 0}, {153, 0}, {154, 4}, {155, 2},
    };
    for (const CodeCase& c : cases)
        EXPECT_EQ(FormatCodeTableF[c.index], c.code) << "register " << c.index;
}

TEST(FormatCodeTables, OnlyTheDefinedCodesOccur)
{
    const std::set<int> codesC = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::set<int> codesE = {0, 1, 2, 3, 4, 5, 7, 8, 9};
    const std::set<int> codesF = {0, 1, 2, 4, 5, 10};
    // A set keeps only the distinct values, so this fails on a missing or unexpected code but not
    // on how often a code appears.
    EXPECT_EQ(std::set<int>(FormatCodeTableC.begin(), FormatCodeTableC.end()), codesC);
    EXPECT_EQ(std::set<int>(FormatCodeTableE.begin(), FormatCodeTableE.end()), codesE);
    EXPECT_EQ(std::set<int>(FormatCodeTableF.begin(), FormatCodeTableF.end()), codesF);
}

}  // namespace
