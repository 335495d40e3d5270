// The loader core: register counts and blocks by model code, the variant adjustments of the
// records and option counts, the grid texts, and the whole loader over real files.

#include "TempFolder.h"

#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/common/ModelFamily.h"
#include "calivo/common/ParameterLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>

namespace {

// A table whose every field shows a change: name N<i>, register i - 1, limits -10..10, range
// 1..2, access "X".
ParameterImage MarkedTable()
{
    // Addr is i - 1, so record 0 shows "-1" and record 1 shows "0". The grid tests rely on this
    // when row 1 of the first grid shows "0".
    ParameterImage table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        ParameterRecord& record = table[i];
        record.SetAddrText(std::to_string(static_cast<int>(i) - 1));
        record.SetNameText("N" + std::to_string(i));
        record.MinValue = -10;
        record.MaxValue = 10;
        record.RangeLow = 1;
        record.RangeHigh = 2;
        record.SetAccess("X");
    }
    return table;
}

// The default stream format keeps 6 significant digits, so the expected texts read "65535",
// "-2000" and "9959".
std::string Number(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// Every field that differs, as "<record>.<field>=<new value>".
std::set<std::string> RecordChanges(const ParameterImage& before, const ParameterImage& after)
{
    std::set<std::string> changes;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const ParameterRecord& a = before[i];
        const ParameterRecord& b = after[i];
        const std::string r = std::to_string(i) + ".";
        if (a.NameString() != b.NameString()) changes.insert(r + "Name=" + b.NameString());
        if (a.AddrString() != b.AddrString()) changes.insert(r + "Addr=" + b.AddrString());
        if (a.AccessString() != b.AccessString()) changes.insert(r + "Access=" + b.AccessString());
        if (a.MinValue != b.MinValue) changes.insert(r + "Min=" + Number(b.MinValue));
        if (a.MaxValue != b.MaxValue) changes.insert(r + "Max=" + Number(b.MaxValue));
        if (a.RangeLow != b.RangeLow) changes.insert(r + "Low=" + Number(b.RangeLow));
        if (a.RangeHigh != b.RangeHigh) changes.insert(r + "High=" + Number(b.RangeHigh));
        // Value is compared by its bytes, so an unchanged NaN pattern is not reported as a change,
        // as it would be with ==. Only the field name is recorded.
        if (std::memcmp(&a.Value, &b.Value, sizeof a.Value) != 0) changes.insert(r + "Value");
        if (a.Spare != b.Spare) changes.insert(r + "Spare");
    }
    return changes;
}

// Every option count is set to this sentinel before a run, so any count the loader writes shows up
// as a change.
constexpr int Untouched = 99;

// Only table1 entry 13 (COMM), table6 entries 26 to 33 (reported as SEL1 to SEL8 through e - 25)
// and table6 entry 34 are watched; changes to other entries are not reported.
std::set<std::string> OptionChanges(const std::array<OptionEntry, 29>& table1, const std::array<OptionEntry, 60>& table6)
{
    std::set<std::string> changes;
    if (table1[13].OptionCount != Untouched)
        changes.insert("COMM=" + std::to_string(table1[13].OptionCount));
    for (std::size_t e = 26; e <= 33; ++e)
        if (table6[e].OptionCount != Untouched)
            changes.insert("SEL" + std::to_string(e - 25) + "=" + std::to_string(table6[e].OptionCount));
    if (table6[34].OptionCount != Untouched)
        changes.insert("OFS1-Tervin=" + std::to_string(table6[34].OptionCount));
    return changes;
}

std::set<std::string> Renamed(int first, int last, const std::string& name)
{
    std::set<std::string> changes;
    for (int r = first; r <= last; ++r)
        changes.insert(std::to_string(r) + ".Name=" + name);
    return changes;
}

std::set<std::string> Union(std::initializer_list<std::set<std::string>> parts)
{
    std::set<std::string> all;
    for (const auto& part : parts)
        all.insert(part.begin(), part.end());
    return all;
}

// A delay record changes four fields: its name, Low set to 0, High set to the given limit, and
// Access set to "RW". Min and Max stay unchanged.
std::set<std::string> DelayRecord(int record, const std::string& name, int high)
{
    const std::string r = std::to_string(record) + ".";
    return {r + "Name=" + name, r + "Low=0", r + "High=" + std::to_string(high), r + "Access=RW"};
}

// Family F variants make records 11, 133 and 134 read-only, give all eight SEL counts the same
// value, and set OFS1.
std::set<std::string> FamilyFChanges(int sel, int ofs1)
{
    std::set<std::string> changes = {"11.Access=R", "133.Access=R", "134.Access=R",
                                     "OFS1-Tervin=" + std::to_string(ofs1)};
    for (int s = 1; s <= 8; ++s)
        changes.insert("SEL" + std::to_string(s) + "=" + std::to_string(sel));
    return changes;
}

// Both adjustment functions run on the same marked table and sentinel option tables, and their
// changes are merged. Each expected set is therefore everything a code changes, and an empty set
// means the code is left alone.
TEST(ParameterLoader, VariantAdjustmentsByModelCode)
{
    const std::set<std::string> oldAOrB = {"COMM=2", "39.Max=1", "27.Name=RESERVED", "35.Name=RESERVED"};
    struct Case {
        int Code;
        std::set<std::string> Expected;
    };
    // Neighbouring codes pin where each adjustment switches: 622 and 623, 627 and 628, 3736 and
    // 3737, 2207 and 2208 (SEL goes from 34 to 35), and 2208 and 2215 (OFS1 goes from 2 to 3).
    const Case cases[] = {
        {605, oldAOrB},
        {622, oldAOrB},
        {623, {}},
        {627, {}},
        {628, {"36.Max=4"}},
        {1399, {"36.Max=4"}},
        {3315, oldAOrB},
        {3328, {}},  // family B has no ALMD change
        {120, {"15.Name=RESERVED", "15.Min=-2000", "15.Max=65535"}},
        {1, {"15.Name=RESERVED", "15.Min=-2000", "15.Max=65535"}},
        {150, {}},
        {3540, Union({DelayRecord(125, "A1DL", 9959), DelayRecord(126, "A2DL", 9959), DelayRecord(127, "A3DL", 9959),
                      Renamed(52, 56, "RESERVED"), Renamed(86, 101, "RESERVED")})},
        {3736, {}},
        {3737, Union({DelayRecord(124, "MEO2", 15), DelayRecord(125, "A1DL", 9959), DelayRecord(126, "A2DL", 9959),
                      DelayRecord(127, "A3DL", 9959), DelayRecord(128, "MAEO", 15)})},
        {3850, {}},
        {2207, FamilyFChanges(34, 2)},
        {2208, FamilyFChanges(35, 2)},
        {2215, FamilyFChanges(35, 3)},
        {6250, FamilyFChanges(35, 3)},
        {4301, FamilyFChanges(34, 2)},
        // Reached by the set-up but in no block of the loader: nothing changes.
        {600, {}},
        {2200, {}},
        {3500, {}},
        {3700, {}},
        {4200, {}},
    };
    for (const Case& c : cases) {
        // Every case starts from a fresh copy, so nothing from an earlier code carries over.
        const ParameterImage before = MarkedTable();
        ParameterImage table = before;
        std::array<OptionEntry, 29> table1{};
        std::array<OptionEntry, 60> table6{};
        for (auto& entry : table1) entry.OptionCount = Untouched;
        for (auto& entry : table6) entry.OptionCount = Untouched;

        ApplyVariantRecordAdjustments(c.Code, table);
        ApplyVariantOptionCounts(c.Code, table1, table6);

        std::set<std::string> changes = RecordChanges(before, table);
        const std::set<std::string> options = OptionChanges(table1, table6);
        changes.insert(options.begin(), options.end());
        EXPECT_EQ(c.Expected, changes) << "model code " << c.Code;
    }
}

// Count and block are decided separately: 2000 and 2199 get 80 registers but no block. Within
// block B, 3001 has 150 registers while 3301 to 3499 have 80. Within F, 2350 and 4350 have 150
// while 2201 and 4201 have 160. Round codes such as 600, 2200 and 9000 get no block.
TEST(ParameterLoader, RegisterCountAndBlockByModelCode)
{
    struct Case {
        int Code;
        int Count;
        LoaderBlock Block;
    };
    const Case cases[] = {
        {0, 150, LoaderBlock::C},     {50, 150, LoaderBlock::C},    {200, 150, LoaderBlock::C},
        {201, 67, LoaderBlock::D},    {299, 67, LoaderBlock::D},    {300, 150, LoaderBlock::C},
        {500, 150, LoaderBlock::C},   {501, 150, LoaderBlock::D},   {599, 150, LoaderBlock::D},
        {600, 150, LoaderBlock::None}, {601, 80, LoaderBlock::A},   {1999, 80, LoaderBlock::A},
        {2000, 80, LoaderBlock::None}, {2199, 80, LoaderBlock::None}, {2200, 150, LoaderBlock::None},
        {2201, 160, LoaderBlock::F},  {2299, 160, LoaderBlock::F},  {2350, 150, LoaderBlock::F},
        {3001, 150, LoaderBlock::B},  {3301, 80, LoaderBlock::B},   {3499, 80, LoaderBlock::B},
        {3500, 150, LoaderBlock::None}, {3550, 150, LoaderBlock::E}, {3601, 67, LoaderBlock::D},
        {3699, 67, LoaderBlock::D},   {3700, 150, LoaderBlock::None}, {3899, 150, LoaderBlock::E},
        {3900, 150, LoaderBlock::None}, {4200, 150, LoaderBlock::None}, {4201, 160, LoaderBlock::F},
        {4350, 150, LoaderBlock::F},  {6001, 160, LoaderBlock::F},  {8999, 160, LoaderBlock::F},
        {9000, 150, LoaderBlock::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Count, RegisterCountForModel(c.Code)) << c.Code;
        EXPECT_EQ(c.Block, LoaderBlockForModel(c.Code)) << c.Code;
    }
}

// Linear search that returns the first cell at the given grid, row and column, or null.
const GridCellText* FindCell(const std::vector<GridCellText>& texts, int grid, int row, int column)
{
    for (const GridCellText& text : texts)
        if (text.Grid == grid && text.Row == row && text.Column == column)
            return &text;
    return nullptr;
}

// Code 150 uses grids 7 to 12. First come 18 headers (ADDR, NAME, VALUE for each grid), then rows
// in order, each grid in turn. With 27 rows per grid, grid 8 row 1 is record 28, and grid 12
// starts at record 136. Records 1 to 149 give two cells each, and only the reserved record adds a
// VALUE cell, hence 18 + 298 + 1.
TEST(ParameterLoader, GridTextsOfASixGridBlockShowReservedAsResvd)
{
    ParameterImage table = MarkedTable();
    table[15].SetNameText("RESERVED");
    const std::vector<GridCellText> texts = LoaderGridTexts(150, table);

    // Headers first, grid by grid; then row 1 of each grid, row 2 of each grid ...
    ASSERT_GE(texts.size(), 24u);
    EXPECT_EQ((GridCellText{7, 0, 0, "ADDR"}), texts[0]);
    EXPECT_EQ((GridCellText{7, 0, 2, "VALUE"}), texts[2]);
    EXPECT_EQ((GridCellText{12, 0, 1, "NAME"}), texts[16]);
    EXPECT_EQ((GridCellText{7, 1, 0, "0"}), texts[18]);
    EXPECT_EQ((GridCellText{7, 1, 1, "N1"}), texts[19]);
    EXPECT_EQ((GridCellText{8, 1, 0, "27"}), texts[20]);
    EXPECT_EQ((GridCellText{8, 1, 1, "N28"}), texts[21]);

    const GridCellText* name = FindCell(texts, 7, 15, 1);
    const GridCellText* value = FindCell(texts, 7, 15, 2);
    ASSERT_TRUE(name && value);
    // In this layout a stored "RESERVED" name shows as "RESVD" and gets a blank VALUE cell.
    EXPECT_EQ("RESVD", name->Text);
    EXPECT_EQ(" ", value->Text);
    // Grid 12 fills rows 1-14 only (records 136-149); nothing else writes a VALUE cell.
    EXPECT_NE(nullptr, FindCell(texts, 12, 14, 1));
    EXPECT_EQ(nullptr, FindCell(texts, 12, 15, 0));
    EXPECT_EQ(18u + 149u * 2u + 1u, texts.size());
}

// Three-grid blocks show headers for three grids and keep "RESERVED" as stored, with no VALUE
// cell. For code 650, grid 2 row 8 is record 35 (27 + 8), and grid 3 stops at row 25 (records 1 to
// 79). For 3650, grid 15 row 26 is record 80, so there are 80 records.
TEST(ParameterLoader, GridTextsOfAThreeGridBlockKeepReservedAsStored)
{
    ParameterImage table = MarkedTable();
    table[35].SetNameText("RESERVED");
    const std::vector<GridCellText> a = LoaderGridTexts(650, table);
    ASSERT_NE(nullptr, FindCell(a, 2, 8, 1));
    EXPECT_EQ("RESERVED", FindCell(a, 2, 8, 1)->Text);
    EXPECT_EQ(nullptr, FindCell(a, 2, 8, 2));
    EXPECT_EQ(nullptr, FindCell(a, 3, 26, 0));  // grid 3: rows 1-25
    EXPECT_EQ(9u + 79u * 2u, a.size());

    const std::vector<GridCellText> d = LoaderGridTexts(3650, table);
    EXPECT_EQ("N80", FindCell(d, 15, 26, 1)->Text);  // grid 15: rows 1-26
    EXPECT_EQ(9u + 80u * 2u, d.size());

    const std::vector<GridCellText> f = LoaderGridTexts(6250, table);
    EXPECT_EQ("N156", FindCell(f, 27, 21, 1)->Text);
    EXPECT_EQ(nullptr, FindCell(f, 27, 22, 1));

    // Code 600 has no loader block, so there are no grid texts at all.
    EXPECT_TRUE(LoaderGridTexts(600, table).empty());
}

// Loads the Tervin default file shipped in CALIVO_BIN_DIR under code 6215. The names then come
// from the file, and the family F adjustments (read-only records, SEL 35, OFS1 3) are applied on
// top, as for 6250 in the variant cases.
TEST(ParameterLoader, LoadsADefaultFileWithItsAdjustments)
{
    ParameterImage table = MarkedTable();
    std::int32_t registerCount = 0;
    std::array<OptionEntry, 29> table1{};
    std::array<OptionEntry, 60> table6{};
    const std::filesystem::path file = std::filesystem::path(CALIVO_BIN_DIR) / DefaultParameterFileName("Tervin");

    const ParameterLoadResult result = RunParameterLoader(6215, file, table, registerCount, table1, table6);
    ASSERT_TRUE(result.File.Ok()) << DescribeParameterFileResult(file, result.File);
    EXPECT_EQ(LoaderBlock::F, result.Block);
    EXPECT_EQ(160, registerCount);
    EXPECT_EQ("SP1", table[1].NameString());
    EXPECT_EQ("R", table[11].AccessString());
    EXPECT_EQ("R", table[133].AccessString());
    EXPECT_EQ("R", table[134].AccessString());
    EXPECT_EQ(35, table6[26].OptionCount);
    EXPECT_EQ(3, table6[34].OptionCount);
    EXPECT_EQ("0", FindCell(result.GridTexts, 22, 1, 0)->Text);
    EXPECT_EQ("RESVD", FindCell(result.GridTexts, 22, 4, 1)->Text);  // register 3 of Tervin
}

// A missing or half-size file fails and leaves every record as it was; the record adjustments are
// not applied to old records. The register count (80) and the COMM option count for 605 are still
// set, and the grid texts show the old table.
TEST(ParameterLoader, AFileThatCannotBeLoadedLeavesTheTableAsItWas)
{
    TempFolder folder;
    const ParameterImage previous = MarkedTable();
    const std::vector<unsigned char> half(ParameterFileSize / 2, 0);
    for (const std::filesystem::path& file : {folder / "missing.set", folder.WriteBytes("half.set", half)}) {
        ParameterImage table = previous;
        std::int32_t registerCount = 0;
        std::array<OptionEntry, 29> table1{};
        std::array<OptionEntry, 60> table6{};
        const ParameterLoadResult result = RunParameterLoader(605, file, table, registerCount, table1, table6);
        EXPECT_FALSE(result.File.Ok()) << file;
        EXPECT_TRUE(RecordChanges(previous, table).empty()) << file;  // no adjustment of old records
        EXPECT_EQ(80, registerCount);
        EXPECT_EQ(2, table1[13].OptionCount);
        // The grids show what the table still holds.
        EXPECT_EQ("N27", FindCell(result.GridTexts, 1, 27, 1)->Text);
    }
}

// Without table arguments, the loader works on the global ParameterTable, RegisterCount and
// OptionTable1. They are reset and rebuilt before the load and again afterwards, so other tests do
// not see what this load changed.
TEST(ParameterLoader, GlobalTablesOverload)
{
    ResetParameterTable();
    BuildOptionCatalogue();
    const std::filesystem::path file = std::filesystem::path(CALIVO_BIN_DIR) / DefaultParameterFileName("Lomber");
    const ParameterLoadResult result = RunParameterLoader(605, file);
    ASSERT_TRUE(result.File.Ok());
    EXPECT_EQ(80, RegisterCount);
    EXPECT_EQ("RESERVED", ParameterTable[27].NameString());
    EXPECT_EQ(2, OptionTable1[13].OptionCount);
    BuildOptionCatalogue();
    ResetParameterTable();
}

}  // namespace
