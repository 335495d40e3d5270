// The built-in Tervin definitions: what they write into a table, and that the default file the
// program ships for the model carries the same definitions.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "calivo/common/ModelFamily.h"
#include "calivo/common/ParameterFile.h"
#include "calivo/files/rules/TervinDefinitions.h"

namespace {

// Over the whole table there are 52 Offset ranges, 22 read-only entries, 39 RESERVED names and
// exactly one PROG. Every name is at most eight characters.
TEST(TervinDefinitions, TotalsOfTheTable)
{
    int offset = 0, readOnly = 0, reserved = 0, prog = 0;
    for (const TervinDefinition& d : TervinDefinitionTable) {
        offset += d.Range == TervinRange::Offset;
        readOnly += d.ReadOnly;
        reserved += d.Name == "RESERVED";
        prog += d.Name == "PROG";
        EXPECT_LE(d.Name.size(), 8u) << d.Name;
    }
    EXPECT_EQ(offset, 52);
    EXPECT_EQ(readOnly, 22);
    EXPECT_EQ(reserved, 39);
    EXPECT_EQ(prog, 1);
    EXPECT_EQ(TervinDefinitionTable[140].Name, "PROG");  // record 141, register 140
}

// Every record is first filled with marker values, so any field that ApplyTervinDefinitions writes
// beyond address, name, range and access would show. Record k gets register k - 1, so 141 reads
// "140".
TEST(TervinDefinitions, ApplyWritesOnlyTheDefinitionFields)
{
    ParameterImage table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i].Value = 1000.0 + static_cast<double>(i);
        table[i].MinValue = -5;
        table[i].MaxValue = 5;
        table[i].Spare = 7;
        table[i].SetNameText("OLDNAME");
    }
    const ParameterImage before = table;
    ApplyTervinDefinitions(table);

    struct Case {
        std::size_t record;
        const char *addr, *name;
        double low, high;
        const char* access;
    } cases[] = {
        {1, "0", "SP1", -19999.0, 45536.0, "RW"},
        {72, "71", "PROG71", 0.0, 65536.0, "R"},
        {141, "140", "PROG", 0.0, 65536.0, "R"},
        {153, "152", "SFL1", 0.0, 65536.0, "RW"},
        {155, "154", "SFTH", -19999.0, 45536.0, "RW"},
        {156, "155", "SFTR", 0.0, 65536.0, "R"},
    };
    for (const Case& c : cases) {
        const ParameterRecord& r = table[c.record];
        EXPECT_EQ(r.AddrString(), c.addr) << c.record;
        EXPECT_EQ(r.NameString(), c.name) << c.record;
        EXPECT_EQ(r.RangeLow, c.low) << c.record;
        EXPECT_EQ(r.RangeHigh, c.high) << c.record;
        EXPECT_EQ(r.AccessString(), c.access) << c.record;
    }
    // Records 1 to 156 are the defined ones. Their Value, MinValue, MaxValue and Spare must all
    // survive.
    for (std::size_t i = 1; i <= 156; ++i) {
        EXPECT_EQ(table[i].Value, before[i].Value);
        EXPECT_EQ(table[i].MinValue, -5);
        EXPECT_EQ(table[i].MaxValue, 5);
        EXPECT_EQ(table[i].Spare, 7);
    }
    // A byte comparison of the whole record shows that records outside the definitions are not
    // touched at all.
    for (std::size_t i : {0u, 157u, 158u, 159u})
        EXPECT_EQ(std::memcmp(&table[i], &before[i], sizeof(ParameterRecord)), 0) << i;
}

// The default file that the model set-up loads must describe the same registers as the
// built-in table, or a file written by the table would not open as the model the user has.
TEST(TervinDefinitions, TheShippedDefaultFileAgrees)
{
    // The default file is read from CALIVO_BIN_DIR. A copy with the definitions applied must match
    // it in every field the definitions write. Fields they leave alone are not compared.
    const std::filesystem::path file = std::filesystem::path(CALIVO_BIN_DIR) / DefaultParameterFileName("Tervin");
    ParameterImage image{};
    const ParameterFileReadResult read = ReadParameterFile(file, image);
    ASSERT_TRUE(read.Ok()) << DescribeParameterFileResult(file, read);
    ParameterImage expected = image;
    ApplyTervinDefinitions(expected);
    // Record 0 is skipped, as the definitions start at record 1.
    for (std::size_t k = 1; k <= TervinDefinitionCount; ++k) {
        EXPECT_EQ(image[k].AddrString(), expected[k].AddrString()) << k;
        EXPECT_EQ(image[k].NameString(), expected[k].NameString()) << k;
        EXPECT_EQ(image[k].RangeLow, expected[k].RangeLow) << k;
        EXPECT_EQ(image[k].RangeHigh, expected[k].RangeHigh) << k;
        EXPECT_EQ(image[k].AccessString(), expected[k].AccessString()) << k;
    }
}

}  // namespace
