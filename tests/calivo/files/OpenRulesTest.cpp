// The rules of Open File, Compare File and the FileSet view: sound images, model codes from a
// file, kinds of file, matching against the connected controller, and what the grids show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "calivo/files/rules/OpenRules.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(OpenRules, ModelCodeOfAValue)
{
    struct Case {
        double value;
        // value_or(-1) turns an empty optional into -1 so it can be compared with this field.
        int code;  // -1: none
    } cases[] = {
        {2.01, 201}, {6.19, 619}, {62.5, 6250}, {37.15, 3715}, {0, 0}, {655.35, 65535},
        {655.36, -1}, {-0.01, -1}, {NaN, -1}, {1e300, -1}, {-1e300, -1},
        {std::numeric_limits<double>::infinity(), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelCodeOfValue(c.value).value_or(-1), c.code) << c.value;
}

// FindMalformedRecord returns an empty string when every text field ends inside the image.
// Otherwise it returns a message naming the record and the field whose text runs on.
TEST(OpenRules, TextsWithoutTheirEndAreFound)
{
    ParameterImage image{};
    EXPECT_EQ(FindMalformedRecord(image), "");
    image[5].SetAccess("RW");  // its terminator is the byte behind the field
    // These texts still leave room for their end, so the image stays sound and the later defects
    // are the only ones present.
    image[5].SetNameText("12345678");
    image[5].SetAddrText("159");
    EXPECT_EQ(FindMalformedRecord(image), "");

    // Each spoilt copy starts from the sound image and changes one field, so the message must name
    // exactly that record and field.
    ParameterImage name = image;
    // Filling the whole name field leaves no terminating zero anywhere in it.
    std::memset(name[7].NameText, 'A', sizeof name[7].NameText);
    EXPECT_EQ(FindMalformedRecord(name), "record 7: its name text has no end");
    ParameterImage addr = image;
    std::memset(addr[0].AddrText, '9', sizeof addr[0].AddrText);
    EXPECT_EQ(FindMalformedRecord(addr), "record 0: its register number text has no end");
    ParameterImage access = image;
    // The access text itself is unchanged. Only the padding byte behind it is overwritten, and
    // that alone makes record 5 malformed.
    access[5].PaddingAfterAccess[0] = 'X';
    EXPECT_EQ(FindMalformedRecord(access), "record 5: its access text has no end");
}

// With two records named PROG the later one, 141, decides. A bound of 140 leaves record 141 out,
// so record 72's 6.19 gives 619.
TEST(OpenRules, TheLastProgRecordGivesTheModelCode)
{
    ParameterImage image{};
    EXPECT_FALSE(FindProgModel(image).Found);
    image[72].SetNameText("PROG");
    image[72].Value = 6.19;
    image[141].SetNameText("PROG");
    image[141].Value = 2.01;
    ProgModel prog = FindProgModel(image);
    EXPECT_TRUE(prog.Found && prog.Valid);
    EXPECT_EQ(prog.Code, 201);
    EXPECT_EQ(prog.Record, 141);
    EXPECT_EQ(FindProgModel(image, 140).Code, 619);
    // Found stays true because the record is still named PROG. Valid separates a missing PROG from
    // one whose value names no model.
    image[141].Value = NaN;
    prog = FindProgModel(image);
    EXPECT_TRUE(prog.Found);
    EXPECT_FALSE(prog.Valid);
}

// Only record 72's value and range bounds are set, plus any listed record values. Every other
// field is zero-initialised.
ParameterImage FileWith(double v72, double rangeLow72, double rangeHigh72,
                        const std::map<int, double>& values = {})
{
    ParameterImage image{};
    image[72].Value = v72;
    image[72].RangeLow = rangeLow72;
    image[72].RangeHigh = rangeHigh72;
    for (auto [record, value] : values) image[static_cast<std::size_t>(record)].Value = value;
    return image;
}

// Record 72 holding a fractional value makes a Record72 file. The same 4.5 is Short with a range
// of 0..0 but Record141 once RangeHigh is 1. The Open and Compare tables agree on 6.19 and 33.15.
// For 62.15 and 83.5 Compare gives 3300 where Open gives 6200 and 8300, and for 22.5 Compare gives
// nothing.
TEST(OpenRules, KindOfFileAndProvisionalCode)
{
    struct Case {
        double v72, low, high;
        FileKind kind;
        // -1 in either code field means no provisional code is expected.
        int openCode, compareCode;  // -1: none
    } cases[] = {
        {6.19, 0, 0, FileKind::Record72, 619, 619},
        {22.5, 0, 65535, FileKind::Record72, 2200, -1},
        {62.15, 0, 0, FileKind::Record72, 6200, 3300},
        {83.5, 0, 0, FileKind::Record72, 8300, 3300},
        {33.15, 0, 0, FileKind::Record72, 3300, 3300},
        {4.5, 0, 0, FileKind::Short, -1, -1},        // a fraction below 5
        {4.5, 0, 1, FileKind::Record141, -1, -1},
        {25, 0, 65535, FileKind::Record141, -1, -1},  // whole: no provisional code
        {0, 0, 0, FileKind::Short, -1, -1},
        {NaN, 0, 0, FileKind::Short, -1, -1},
    };
    for (const Case& c : cases) {
        const ParameterImage image = FileWith(c.v72, c.low, c.high);
        const FileClassification open = ClassifyFile(image, ProvisionalTable::Open);
        EXPECT_EQ(open.Kind, c.kind) << c.v72;
        EXPECT_EQ(open.ProvisionalCode.value_or(-1), c.openCode) << c.v72;
        EXPECT_EQ(ClassifyFile(image, ProvisionalTable::Compare).ProvisionalCode.value_or(-1), c.compareCode)
            << c.v72;
    }
}

TEST(OpenRules, MatchingTheConnectedModel)
{
    struct Case {
        const char* what;
        // Each case carries its own image by value, so cases sharing FileWith arguments stay
        // independent.
        ParameterImage image;
        int code;
        bool open, compare;
    } cases[] = {
        {"record 72 series", FileWith(11.5, 0, 0), 1150, true, true},
        {"record 72 other series", FileWith(11.5, 0, 0), 1250, false, false},
        {"record 72, code below 500", FileWith(6.19, 0, 0), 450, false, false},
        {"record 141 of 22.05", FileWith(25, 0, 1, {{141, 22.05}}), 2201, true, false},
        {"record 141 of 62.01", FileWith(25, 0, 1, {{141, 62.01}}), 2201, false, false},
        {"record 141 of 2.01 (binary just below)", FileWith(25, 0, 1, {{141, 2.01}}), 201, true, true},
        {"record 141 whole 3710", FileWith(25, 0, 1, {{141, 3710}}), 3705, true, true},
        {"record 141 37.10", FileWith(25, 0, 1, {{141, 37.10}}), 3705, false, false},
        {"record 141, profile model", FileWith(25, 0, 1, {{141, 62.01}}), 3550, true, false},
        {"record 141, family D 3650", FileWith(25, 0, 1, {{141, 36.5}}), 3650, true, false},
        {"record 141, family A", FileWith(25, 0, 1, {{141, 11.5}}), 1150, false, false},
        {"record 141 NaN", FileWith(25, 0, 1, {{141, NaN}}), 6215, false, false},
        {"short, record 64", FileWith(0, 0, 0, {{64, 2.5}}), 250, true, true},
        {"short, record 64 other series", FileWith(0, 0, 0, {{64, 3.5}}), 250, false, false},
        {"short, record 68", FileWith(0, 0, 0, {{68, 5.499}}), 550, true, true},
        {"short, record 68 rounds up", FileWith(0, 0, 0, {{68, 5.996}}), 550, false, false},
        {"short, 3650", FileWith(0, 0, 0), 3650, true, false},
        {"short, other code", FileWith(0, 0, 0), 1150, false, false},
    };
    // Each matcher receives the classification made with its own table. This is why 22.05 in
    // record 141 matches 2201 on Open but not on Compare.
    for (const Case& c : cases) {
        const FileClassification open = ClassifyFile(c.image, ProvisionalTable::Open);
        EXPECT_EQ(OpenFileMatches(open, c.image, c.code), c.open) << c.what;
        const FileClassification compare = ClassifyFile(c.image, ProvisionalTable::Compare);
        EXPECT_EQ(CompareFileMatches(compare, c.image, c.code), c.compare) << c.what;
    }
}

// CompareOfflineModelCode reads record 141's PROG. A fraction gives its series with the last two
// digits zeroed: 6.19 gives 600, 22.5 gives 2200. The whole value 3705 stands as given, while
// 3700, NaN and -5 give no valid code.
TEST(OpenRules, CompareTakesTheSeriesOfProgOffline)
{
    struct Case {
        double value;
        int code;  // -1 none
    } cases[] = {{6.19, 600}, {22.5, 2200}, {3705, 3705}, {3700, -1}, {NaN, -1}, {-5, -1}};
    for (const Case& c : cases) {
        ParameterImage image{};
        image[141].SetNameText("PROG");
        image[141].Value = c.value;
        const ProgModel prog = CompareOfflineModelCode(image);
        // Found holds whenever record 141 is named PROG, even when its value yields no code.
        EXPECT_TRUE(prog.Found);
        EXPECT_EQ(prog.Valid ? prog.Code : -1, c.code) << c.value;
    }
}

// A missing display becomes '-' so every lookup compares as a single character.
char FamilyOf(const FileDisplay* d) { return d ? d->Family : '-'; }

// Open and FileSet give the same family for every code listed. Compare has no display for the
// family F codes 2200, 4201, 4350, 6215 and 8599. Codes between the ranges, such as 500, 600,
// 2000, 3000, 3700, 6150 and 8600, have no display in any of the three.
TEST(OpenRules, FamilyShownForAModelCode)
{
    struct Case {
        int code;
        char open, compare, fileSet;
    } cases[] = {
        {0, 'C', 'C', 'C'},      {150, 'C', 'C', 'C'},    {217, 'D', 'D', 'D'},   {499, 'C', 'C', 'C'},
        {500, '-', '-', '-'},    {550, 'D', 'D', 'D'},    {600, '-', '-', '-'},   {619, 'A', 'A', 'A'},
        {1999, 'A', 'A', 'A'},   {2000, '-', '-', '-'},   {2200, 'F', '-', 'F'},  {3000, '-', '-', '-'},
        {3315, 'B', 'B', 'B'},   {3550, 'E', 'E', 'E'},   {3650, 'D', 'D', 'D'},  {3700, '-', '-', '-'},
        {3705, 'E', 'E', 'E'},   {4201, 'F', '-', 'F'},   {4350, 'F', '-', 'F'},  {6215, 'F', '-', 'F'},
        {6150, '-', '-', '-'},   {8599, 'F', '-', 'F'},   {8600, '-', '-', '-'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FamilyOf(OpenDisplayFor(c.code)), c.open) << c.code;
        EXPECT_EQ(FamilyOf(CompareDisplayFor(c.code)), c.compare) << c.code;
        EXPECT_EQ(FamilyOf(FileSetDisplayFor(c.code)), c.fileSet) << c.code;
    }
}

// Keying by grid, row and column makes each cell a lookup. A repeated cell would keep the last
// text given for it.
std::map<std::tuple<int, int, int>, std::string> TextsOf(const FileDisplay& d, const ParameterImage& table)
{
    std::map<std::tuple<int, int, int>, std::string> out;
    for (const GridCellText& t : DisplayTexts(d, table)) out[{t.Grid, t.Row, t.Column}] = t.Text;
    return out;
}

// Row 0 holds headings. Family C shows a RESERVED record's name as "RESVD", while family A shows
// "RESERVED". For model 150, grid 8 row 25 is record 27 + 25 = 52, whose -0.1 under O1FT shows as
// "BPLS". Rows past a family's last record have no cell at all.
TEST(OpenRules, WhatTheGridsShow)
{
    ParameterImage table{};
    table[1].SetAddrText("0");
    table[1].SetNameText("RESERVED");
    table[1].Value = 2.5;
    // Break values: O1FT in grid 1 of A/B, grid 8 of C, grid 17 of E and grid 22 of F; O2FT in
    // grid 18 of E (grid 9 of C) and grid 23 of F; an O1FT of grid 18 is not E's mnemonic there.
    for (int r : {20, 52, 23, 56, 31, 60}) {
        // Records 56 and 31 are named O2FT and the other four O1FT, all holding the break value
        // -0.1.
        table[static_cast<std::size_t>(r)].SetNameText(r == 56 || r == 31 ? "O2FT" : "O1FT");
        table[static_cast<std::size_t>(r)].Value = -0.1;
    }
    struct Case {
        int code;
        int grid, row, col;
        const char* text;  // nullptr: no such cell
    } cases[] = {
        {150, 7, 0, 0, "ADDR"},   {150, 12, 0, 2, "VALUE"}, {150, 7, 1, 0, "0"},      {150, 7, 1, 1, "RESVD"},
        {150, 7, 1, 2, "2.5"},    {150, 8, 25, 2, "BPLS"},  {150, 12, 14, 2, "0"},    {150, 12, 15, 2, nullptr},
        {1150, 1, 1, 1, "RESERVED"}, {1150, 1, 20, 2, "BPLS"}, {1150, 3, 25, 2, "0"}, {1150, 3, 26, 2, nullptr},
        {250, 13, 20, 2, "-0.1"}, {250, 15, 12, 2, "0"},    {250, 15, 13, 2, nullptr},
        {150, 9, 2, 2, "BPLS"},   {150, 9, 6, 2, "-0.1"},
        {6215, 22, 23, 2, "-0.1"}, {6215, 23, 4, 2, "-0.1"}, {6215, 27, 21, 2, "0"}, {6215, 27, 22, 2, nullptr},
        {3715, 16, 20, 2, "-0.1"}, {3715, 17, 25, 2, "BPLS"}, {3715, 17, 4, 2, "-0.1"}, {3715, 18, 2, 2, "BPLS"},
        {3715, 18, 6, 2, "-0.1"},  {3715, 21, 9, 2, "0"},   {3715, 21, 10, 2, nullptr},
    };
    for (const Case& c : cases) {
        // OpenDisplayFor is dereferenced unchecked, so every code in these cases must have an Open
        // display.
        const auto texts = TextsOf(*OpenDisplayFor(c.code), table);
        const auto it = texts.find({c.grid, c.row, c.col});
        // A null text expects the cell to be absent. A present text with no cell is reported
        // without dereferencing end().
        if (!c.text)
            EXPECT_EQ(it, texts.end()) << c.code << " " << c.grid << "/" << c.row;
        else if (it == texts.end())
            ADD_FAILURE() << "no cell " << c.code << " " << c.grid << "/" << c.row << "/" << c.col;
        else
            EXPECT_EQ(it->second, c.text) << c.code << " " << c.grid << "/" << c.row << "/" << c.col;
    }
}

// The names show each record's source: F means copied from the file, T means the table's own
// record.
TEST(OpenRules, RecordsCopiedAndTakenOver)
{
    ParameterImage file{}, compare{}, table{};
    for (std::size_t i = 0; i < file.size(); ++i) {
        file[i].Value = static_cast<double>(i);
        file[i].SetNameText("F");
        // File values are never negative, so the even records, holding -1, differ from the file in
        // every case, record 0 included.
        compare[i].Value = i % 2 ? static_cast<double>(i) : -1.0;  // odd records equal
        compare[i].SetNameText("C");
        table[i].SetNameText("T");
    }
    ParameterImage copied = table;
    // Only records inside the family's range are copied whole. Record 0 and record 70 onward keep
    // the table's names.
    CopyDisplayedRecords(*OpenDisplayFor(250), file, copied);  // family D: records 1-69
    EXPECT_EQ(copied[0].NameString(), "T");
    EXPECT_EQ(copied[1].NameString(), "F");
    EXPECT_EQ(copied[69].NameString(), "F");
    EXPECT_EQ(copied[70].NameString(), "T");

    ParameterImage taken = table;
    TakeDifferingRecords(*OpenDisplayFor(1150), file, compare, taken);  // family A: records 1-79
    EXPECT_EQ(taken[1].NameString(), "T");   // equal values: kept
    EXPECT_EQ(taken[2].NameString(), "F");   // differing: the first file's whole record
    EXPECT_EQ(taken[78].NameString(), "F");
    EXPECT_EQ(taken[80].NameString(), "T");  // beyond the family
    EXPECT_EQ(taken[0].NameString(), "T");
}

}  // namespace
