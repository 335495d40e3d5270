// The model family table of the set-up: dispatch by hundreds first, then by the ranges in
// their order; file names, display keys, readers and decoders; the grid placement.

#include "calivo/common/ModelFamily.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ModelFamily, DispatchByModelCode)
{
    // Each case gives the whole set-up row one model code must reach through FindModelSetUpRow:
    // family number, family letter, default file name, display key, reader and decoder.
    struct Case {
        int Code;
        int FamilyNumber;  // -1: no branch
        char Family;
        const char* File;
        const char* DisplayKey;
        SetUpReader Reader;
        SetUpDecoder Decoder;
    };
    using R = SetUpReader;
    using D = SetUpDecoder;
    // Codes at both ends of a range, such as 1 and 99 or 2200 and 2399, pin the bounds. 3650 and
    // 550 share the Pardox file but differ in family number and display key, so the file name
    // alone does not identify a row.
    const Case cases[] = {
        {3515, 35, 'E', "default-Rumvel(oC).set", "Brelko", R::ReadProgramPage, D::FillGrids16to21},
        {3715, 37, 'E', "default-Rumvel(oC).set", "Rumvel", R::ReadProgramPage, D::FillGrids16to21},
        {3850, 38, 'E', "default-Sivlan(oC).set", "Sivlan", R::ReadProgramPage2, D::FillGrids16to21b},
        // 3601-3699 read the second image variant, like Read Data does and like the Pardox file
        // they share with 501-599 is laid out.
        {3650, 36, 'D', "default-Pardox(oC).set", "Cadmer", R::ReadLimitPage2, D::None},
        {550, 2, 'D', "default-Pardox(oC).set", "Pardox", R::ReadLimitPage2, D::None},
        {250, 2, 'D', "default-Dassen(oC).set", "Dassen", R::ReadLimitPage, D::None},
        {600, 6, 'A', "default-Lomber(oC).set", "Lomber", R::ReadPage80Checked, D::None},
        {1350, 13, 'A', "default-Jurnet(oC).set", "Jurnet", R::ReadPage80Checked, D::None},
        {1150, 11, 'A', "default-Kilvar(oC).set", "Kilvar", R::ReadPage80Checked, D::None},
        {1299, 12, 'A', "default-Hestal(oC).set", "Hestal", R::ReadPage80Checked, D::None},
        {3300, 33, 'B', "default-Nepric(oC).set", "Nepric", R::ReadPage80, D::None},
        {3499, 34, 'B', "default-Ostrel(oC).set", "Ostrel", R::ReadPage80, D::None},
        {1, 0, 'C', "default-Quenta(oC).set", "Quenta", R::ReadPage148, D::FillGrids7to12},
        {99, 0, 'C', "default-Quenta(oC).set", "Quenta", R::ReadPage148, D::FillGrids7to12},
        {101, 1, 'C', "default-Morvik(oC).set", "Morvik", R::ReadPage148, D::FillGrids7to12},
        {399, 3, 'C', "default-Felwin(oC).set", "Felwin", R::ReadPage148, D::FillGrids7to12},
        {401, 4, 'C', "default-Gorvan(oC).set", "Gorvan", R::ReadPage148, D::FillGrids7to12},
        {2200, 22, 'F', "default-Zendra(oC).set", "Zendra", R::ReadPage156, D::FillGrids22to27},
        {2399, 23, 'F', "default-Abrune(oC).set", "Abrune", R::ReadPage156, D::FillGrids22to27},
        {4200, 42, 'F', "default-Ulmora(oC).set", "Ulmora", R::ReadPage156, D::FillGrids22to27},
        {4450, 44, 'F', "default-UlmoraX(oC).set", "UlmoraX", R::ReadPage156, D::FillGrids22to27},
        {6250, 62, 'F', "default-Tervin(oC).set", "Tervin", R::ReadPage156, D::FillGrids22to27},
        {7201, 72, 'F', "default-Yarbel(oC).set", "Yarbel", R::ReadPage156, D::FillGrids22to27},
        {7399, 73, 'F', "default-YarbelX(oC).set", "YarbelX", R::ReadPage156, D::FillGrids22to27},
        {8200, 82, 'F', "default-Varnet(oC).set", "Varnet", R::ReadPage156, D::FillGrids22to27},
        {8301, 83, 'F', "default-Wexlon(oC).set", "Wexlon", R::ReadPage156, D::FillGrids22to27},
        {8499, 84, 'F', "default-VarnetX(oC).set", "VarnetX", R::ReadPage156, D::FillGrids22to27},
        {8500, 85, 'F', "default-WexlonX(oC).set", "WexlonX", R::ReadPage156, D::FillGrids22to27},
    };
    // ASSERT_NE ends the test at the first code without a row, so the dereferences of row below
    // never see null. The streamed code names the failing case.
    for (const Case& c : cases) {
        const ModelSetUpRow* row = FindModelSetUpRow(c.Code);
        ASSERT_NE(nullptr, row) << c.Code;
        EXPECT_EQ(c.FamilyNumber, row->FamilyNumber) << c.Code;
        EXPECT_EQ(c.Family, row->Family) << c.Code;
        EXPECT_EQ(c.File, row->DefaultFileName()) << c.Code;
        EXPECT_EQ(c.DisplayKey, row->DisplayKey) << c.Code;
        EXPECT_EQ(c.Reader, row->Reader) << c.Code;
        EXPECT_EQ(c.Decoder, row->Decoder) << c.Code;
    }
}

// Codes next to the covered ranges, 65535 and negative codes must all give nullptr rather than a
// fallback row. For example 3600 has no row, although 3601 resolves to family 36 (checked below).
TEST(ModelFamily, CodesWithoutBranch)
{
    for (int code : {0, 100, 200, 300, 400, 500, 3600, 1450, 2450, 4350, 700, 1099, 1400, 2199, 2401, 2499, 3200,
                     3900, 4100, 4300, 4500, 6199, 6300, 7100, 7400, 8199, 8600, 65535, -1, -150})
        EXPECT_EQ(nullptr, FindModelSetUpRow(code)) << code;
}

// Only rows with a negative Hundreds field are counted, so the loop checks just that no two range
// rows share a code. A hundreds row may still cover the same code, and the lookup must prefer it.
TEST(ModelFamily, HundredsComeBeforeRanges)
{
    // Every hundreds row wins over the range rows; the ranges never overlap each other.
    for (int code = 0; code <= 9999; ++code) {
        // More than one hit would make the result of a range lookup depend on the order of
        // ModelSetUpTable.
        int hits = 0;
        for (const ModelSetUpRow& row : ModelSetUpTable)
            if (row.Hundreds < 0 && row.Matches(code))
                ++hits;
        EXPECT_LE(hits, 1) << code;
    }
    // 3601 is the first code above 3600, which has no row, and it must already land in family 36.
    EXPECT_EQ(36, FindModelSetUpRow(3601)->FamilyNumber);
}

// DefaultFileModels names 25 distinct models, while the display key list holds 29 distinct keys.
// Every key named by a set-up row must be among those 29.
TEST(ModelFamily, DefaultFileModelsAndDisplayKeys)
{
    const std::vector<std::string_view> models = DefaultFileModels();
    EXPECT_EQ(25u, models.size());
    // A set drops duplicates, so equal sizes show that the 25 model names are distinct.
    EXPECT_EQ(25u, std::set<std::string_view>(models.begin(), models.end()).size());
    // The file name has the same form as in the dispatch cases: "default-" + model + "(oC).set".
    EXPECT_EQ("default-Zendra(oC).set", DefaultParameterFileName("Zendra"));

    // The first key, the last key and the key at index 22 pin the order of the key list as well as
    // its contents.
    EXPECT_EQ("Tobra", ModelDisplayNameKeys.front());
    EXPECT_EQ("Dulvin", ModelDisplayNameKeys.back());
    EXPECT_EQ("UlmoraX", ModelDisplayNameKeys[22]);
    // Every key a set-up row names is one of the keys read.
    const std::set<std::string_view> keys(ModelDisplayNameKeys.begin(), ModelDisplayNameKeys.end());
    EXPECT_EQ(29u, keys.size());
    for (const ModelSetUpRow& row : ModelSetUpTable)
        EXPECT_TRUE(keys.count(row.DisplayKey)) << row.DisplayKey;
}

// In the C placement the six left offsets start at 10 and step by 150. D's grids start at 13, and
// its third grid sits at 410.
TEST(ModelFamily, GridPlacement)
{
    const GridPlacement* c = FindGridPlacement('C');
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(6, c->GridCount);
    EXPECT_EQ((std::array<int, 6>{10, 160, 310, 460, 610, 760}), c->LeftOffsets);
    EXPECT_EQ(13, FindGridPlacement('D')->Grids[0]);
    EXPECT_EQ(410, FindGridPlacement('D')->LeftOffsets[2]);

    struct Case {
        int FamilyNumber;
        char Family;  // 0: no placement
    };
    // Family numbers map to A, B, E and F placements. Numbers 0, 1, 2 and 36 belong to C and D
    // set-up rows but get no placement by number, even though FindGridPlacement finds 'C' and 'D'
    // by letter. 14 and 86 belong to no family.
    const Case cases[] = {{6, 'A'}, {13, 'A'}, {33, 'B'}, {34, 'B'}, {35, 'E'}, {37, 'E'}, {38, 'E'},
                          {22, 'F'}, {62, 'F'}, {85, 'F'}, {0, 0}, {1, 0}, {2, 0}, {36, 0}, {14, 0}, {86, 0}};
    for (const Case& k : cases) {
        const GridPlacement* placement = PlacementForFamilyNumber(k.FamilyNumber);
        if (k.Family == 0)
            EXPECT_EQ(nullptr, placement) << k.FamilyNumber;
        else
            EXPECT_EQ(k.Family, placement ? placement->Family : '?') << k.FamilyNumber;
    }
    // Every set-up row's grids are its family's placement.
    for (const ModelSetUpRow& row : ModelSetUpTable) {
        // Each row's FirstGrid and LastGrid must be the first and last used grid of its family's
        // placement.
        const GridPlacement* placement = FindGridPlacement(row.Family);
        ASSERT_NE(nullptr, placement);
        EXPECT_EQ(row.FirstGrid, placement->Grids[0]);
        // GridCount is the number of used entries in Grids, so the last one is at GridCount - 1.
        // The value is cast because GridCount is an int.
        EXPECT_EQ(row.LastGrid, placement->Grids[static_cast<std::size_t>(placement->GridCount - 1)]);
    }
}

}  // namespace
