// The generated default parameter files beside the executables: complete, up to date with their
// readable sources, and holding every mnemonic that program code finds by name or by row where
// the code expects it. The last tests read the defaults back through the program's own option
// catalogue and register decoders, so a default that a decoder would show differently, or a row
// the cell editor would treat as the wrong kind, fails here.

#include "TempFolder.h"

#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/common/FormatState.h"
#include "calivo/common/ModelDefinition.h"
#include "calivo/common/ModelFamily.h"
#include "calivo/common/NumberText.h"
#include "calivo/common/ParameterFile.h"
#include "calivo/common/RegisterFormat.h"
#include "calivo/common/RegisterImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

namespace {

// Both paths come from compile definitions: every generated default file is looked up under
// BinDir, and every readable .def source is looked up under SourceDir.
const std::filesystem::path BinDir = CALIVO_BIN_DIR;
const std::filesystem::path SourceDir = CALIVO_MODELS_SOURCE_DIR;

// Maps each family letter to its models in the order the family loops visit them. FamilyOf, Expand
// and the per-family tests all read this table, so a model listed here but absent from
// DefaultFileModels makes the files.at lookup throw. A model missing here gets '?' and fails the
// family check of the first test.
const std::map<char, std::vector<std::string>> ModelsOfFamily = {
    {'A', {"Lomber", "Kilvar", "Hestal", "Jurnet"}},
    {'B', {"Nepric", "Ostrel"}},
    {'C', {"Quenta", "Morvik", "Felwin", "Gorvan"}},
    {'D', {"Dassen", "Pardox"}},
    {'E', {"Rumvel", "Sivlan"}},
    {'F', {"Zendra", "Abrune", "Ulmora", "UlmoraX", "Tervin", "Yarbel", "YarbelX", "Varnet", "Wexlon", "VarnetX",
           "WexlonX"}},
};

char FamilyOf(const std::string& model)
{
    // The map iterates letters in order A to F, so a name listed under two families would count as
    // the earlier letter.
    for (const auto& [family, models] : ModelsOfFamily)
        if (std::find(models.begin(), models.end(), model) != models.end())
            return family;
    return '?';
}

// Reads one model's default file into a zero-initialised image. A failed read is recorded as a
// non-fatal failure with the described result, and the image is returned anyway, so the caller's
// later expectations on that model also fail instead of stopping the test.
ParameterImage LoadDefaultFile(std::string_view model)
{
    ParameterImage image{};
    const std::filesystem::path file = BinDir / DefaultParameterFileName(model);
    const ParameterFileReadResult result = ReadParameterFile(file, image);
    EXPECT_TRUE(result.Ok()) << DescribeParameterFileResult(file, result);
    return image;
}

// Records 1..Last that carry a register: the rows the loader fills, for family D the image
// positions of the model's reader.
int LastShownRecord(const std::string& model)
{
    // The D counts are the 62 records that map record r to register r-1, plus the compact image
    // positions of each reader: 4 for Dassen (records 63-66) and 8 for Pardox (records 63-70). A
    // '?' family takes the default branch and gets 156.
    switch (FamilyOf(model)) {
    case 'A': case 'B': return 79;
    case 'C': case 'E': return 149;
    case 'D': return model == "Dassen" ? 66 : 70;
    default: return 156;
    }
}

TEST(DefaultFiles, EveryModelHasACompleteUpToDateFile)
{
    // The ASSERT stops the whole test at the first missing file, so the later models are not
    // checked in that run.
    for (std::string_view model : DefaultFileModels()) {
        const std::filesystem::path file = BinDir / DefaultParameterFileName(model);
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_EQ(ParameterFileSize, std::filesystem::file_size(file)) << file;
        const ModelDefinition definition = LoadModelDefinition(model, SourceDir);
        const std::vector<unsigned char> bytes = ReadAllBytes(file);
        // The size of the bytes actually read is asserted before memcmp, so a short read fails
        // here and memcmp never runs past the buffer.
        ASSERT_EQ(ParameterFileSize, bytes.size());
        // The file must match the definition's record array byte for byte over ParameterFileSize
        // bytes, so any stale generated file is caught, not only one with changed names.
        EXPECT_EQ(0, std::memcmp(bytes.data(), definition.Records.data(), ParameterFileSize))
            << file << " differs from " << model << ".def: the build did not regenerate it";
        EXPECT_EQ(definition.Family, FamilyOf(std::string(model))) << model;
    }
    std::set<std::string> defined;
    // Collects the stems of all .def sources. Comparing them as sets with DefaultFileModels fails
    // both a model that has no source and a source that no model uses, while duplicate entries
    // collapse.
    for (const auto& entry : std::filesystem::directory_iterator(SourceDir))
        if (entry.path().extension() == ".def")
            defined.insert(entry.path().stem().string());
    const std::vector<std::string_view> models = DefaultFileModels();
    EXPECT_EQ(std::set<std::string>(models.begin(), models.end()), defined);
}

// Where program code finds a parameter by name or by its row: (models, record, mnemonic).
// A family letter stands for all of its models.
struct Position {
    // A space-separated list in which each item is either one family letter or a full model name,
    // as Expand reads it.
    std::string Models;
    int Record;
    std::string Name;
};

// Splits on whitespace. A one-character item is always taken as a family letter, and
// ModelsOfFamily.at throws on an unknown letter. Any longer item is passed through unchecked, so a
// misspelt model surfaces later as a throwing files.at. For example, "A B" gives the four A models
// followed by the two B models.
std::vector<std::string> Expand(const std::string& models)
{
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(models);
    while (in >> item) {
        if (item.size() == 1) {
            const auto& family = ModelsOfFamily.at(item[0]);
            out.insert(out.end(), family.begin(), family.end());
        } else {
            out.push_back(item);
        }
    }
    return out;
}

std::vector<Position> Positions()
{
    std::vector<Position> p = {
        // Families A and B: validator rows, writer registers, decoder settings, identification.
        {"A", 3, "SP3"}, {"B", 2, "SP2"}, {"B", 3, "RESERVED"}, {"B", 34, "RESERVED"}, {"B", 37, "RESERVED"},
        {"A B", 1, "SP1"}, {"A B", 4, "LOCK"}, {"A B", 5, "INPT"}, {"A B", 6, "UNIT"}, {"A B", 7, "DP"},
        {"A B", 8, "INLO"}, {"A B", 9, "INHI"}, {"A B", 10, "SPLO"}, {"A B", 11, "SPHI"}, {"A B", 12, "SHIF"},
        {"A B", 15, "PB"}, {"A B", 16, "TI"}, {"A B", 18, "OUT1"}, {"A B", 20, "O1FT"}, {"A B", 21, "O1HY"},
        {"A B", 25, "RR"}, {"A B", 26, "OUT2"}, {"A B", 29, "O2FT"}, {"A B", 30, "O2HY"}, {"A", 34, "ALFN"},
        {"A B", 36, "ALMD"}, {"A", 37, "ALHY"}, {"A B", 39, "COMM"}, {"A B", 40, "ADDR"}, {"A B", 41, "BAUD"},
        {"A B", 42, "DATA"}, {"A B", 43, "PARI"}, {"A B", 44, "STOP"}, {"A B", 59, "DATE"}, {"A B", 72, "PROG"},
        // Family C: settings, device rules, limit rules, writer rows, identification.
        {"C", 1, "SP1"}, {"C", 3, "A1SP"}, {"C", 5, "A2SP"}, {"C", 7, "RAMP"}, {"C", 11, "PB1"}, {"C", 15, "DB"},
        {"C", 16, "SP2"}, {"C", 17, "PB2"}, {"C", 25, "FUNC"}, {"C", 26, "COMM"}, {"C", 27, "PROT"},
        {"C", 30, "DATA"}, {"C", 33, "AOFN"}, {"C", 36, "IN1"}, {"C", 37, "IN1U"}, {"C", 38, "DP1"},
        {"C", 39, "IN1L"}, {"C", 40, "IN1H"}, {"C", 41, "SP1L"}, {"C", 42, "SP1H"}, {"C", 43, "IN2"},
        {"C", 44, "IN2U"}, {"C", 45, "DP2"}, {"C", 46, "IN2L"}, {"C", 47, "IN2H"}, {"C", 50, "OUT1"},
        {"C", 52, "O1FT"}, {"C", 54, "OUT2"}, {"C", 56, "O2FT"}, {"C", 58, "A1FN"}, {"C", 61, "A2FN"},
        {"C", 66, "PVMD"}, {"C", 69, "SPMD"}, {"C", 128, "DATE"}, {"C", 140, "EROR"}, {"C", 141, "PROG"},
        // Family D: validator rows, writer registers, the image order.
        {"D", 7, "PV.LO"}, {"D", 8, "PV.HI"}, {"D", 10, "INPT"}, {"D", 11, "UNIT"}, {"D", 12, "RESO"},
        {"D", 13, "INLO"}, {"D", 14, "INHI"}, {"D", 15, "SHIF"}, {"D", 21, "O1.HY"}, {"D", 29, "SPL1"},
        {"D", 30, "SPH1"}, {"D", 31, "SPL2"}, {"D", 32, "SPH2"}, {"D", 47, "AL.HY"}, {"D", 59, "DATE"},
        {"Dassen", 64, "PROG"}, {"Pardox", 68, "PROG"},
        // Family E: writer registers, lock check, identification; the alarm delay records the
        // loader renames carry no parameter in the stored files.
        {"E", 5, "PASS"}, {"E", 9, "INPT"}, {"E", 10, "UNIT"}, {"E", 11, "DP"}, {"E", 17, "SPLO"},
        {"E", 18, "SPHI"}, {"E", 79, "LOCK"}, {"E", 90, "RMPU"}, {"E", 135, "PROG"}, {"E", 141, "MODL"},
        {"E", 124, "RESERVED"}, {"E", 125, "RESERVED"}, {"E", 126, "RESERVED"}, {"E", 127, "RESERVED"},
        {"E", 128, "RESERVED"},
        // Family F: encoder parameters, write rules, lock, S16sb, the filler's rows.
        {"F", 1, "SP1"}, {"F", 2, "SP2"}, {"F", 8, "DTMR"}, {"F", 9, "INPT"}, {"F", 10, "UNIT"}, {"F", 11, "DP"},
        {"F", 12, "INLO"}, {"F", 13, "INHI"}, {"F", 14, "SP1L"}, {"F", 15, "SP1H"}, {"F", 18, "PB"},
        {"F", 23, "O1FT"}, {"F", 27, "RAMP"}, {"F", 29, "OUT2"}, {"F", 31, "O2FT"}, {"F", 35, "A1FN"},
        {"F", 42, "A2FN"}, {"F", 92, "PL1L"}, {"F", 93, "PL1H"}, {"F", 94, "PL2L"}, {"F", 95, "PL2H"},
        {"F", 104, "OFS1"}, {"F", 105, "OFS2"}, {"F", 117, "HBEN"}, {"F", 121, "HSEN"},
        {"F", 133, "PASS"}, {"F", 134, "CODE"}, {"F", 137, "CALO"}, {"F", 138, "CAHI"}, {"F", 141, "PROG"},
        {"F", 142, "E1FN"}, {"F", 148, "A1DL"}, {"F", 152, "SFT"}, {"F", 153, "SFL1"}, {"F", 154, "SFL2"},
        {"Ulmora UlmoraX Yarbel YarbelX Varnet Wexlon VarnetX WexlonX", 49, "A3FN"},
        {"Ulmora UlmoraX Yarbel YarbelX Varnet Wexlon VarnetX WexlonX", 56, "A4FN"},
        {"Ulmora UlmoraX Yarbel YarbelX Varnet Wexlon VarnetX WexlonX", 106, "OFS3"},
        {"Ulmora UlmoraX Yarbel YarbelX Varnet Wexlon VarnetX WexlonX", 127, "RMHI"},
        {"Zendra Abrune Ulmora UlmoraX Yarbel YarbelX Varnet Wexlon VarnetX WexlonX", 17, "DISP"},
        {"Abrune Ulmora UlmoraX YarbelX Varnet Wexlon VarnetX WexlonX", 143, "E2FN"},
        {"Ulmora UlmoraX YarbelX Varnet Wexlon VarnetX WexlonX", 147, "E6FN"},
        {"Tervin", 17, "RESERVED"}, {"Tervin", 106, "RESERVED"}, {"Zendra", 3, "RESERVED"},
        {"Zendra", 143, "RESERVED"},
    };
    // Selector mnemonics run consecutively: SEL1-SEL8 sit in records 45-52 for A and B, records
    // 71-78 for E and records 96-103 for F. The loop below places SEL1-SEL5 in records 70-74 for
    // C.
    for (int s = 1; s <= 8; ++s) {
        p.push_back({"A B", 44 + s, "SEL" + std::to_string(s)});
        p.push_back({"E", 70 + s, "SEL" + std::to_string(s)});
        p.push_back({"F", 95 + s, "SEL" + std::to_string(s)});
    }
    for (int s = 1; s <= 5; ++s)
        p.push_back({"C", 69 + s, "SEL" + std::to_string(s)});
    return p;
}

TEST(DefaultFiles, MnemonicsStandWhereTheCodeLooksForThem)
{
    // Each default file is loaded once and keyed by model, so every Position's expansion is
    // checked against the same image.
    std::map<std::string, ParameterImage> files;
    for (std::string_view model : DefaultFileModels())
        files[std::string(model)] = LoadDefaultFile(model);
    for (const Position& position : Positions())
        for (const std::string& model : Expand(position.Models))
            EXPECT_EQ(position.Name, files.at(model)[static_cast<std::size_t>(position.Record)].NameString())
                << model << " record " << position.Record;
}

// For every record from 1 to the model's last shown record, the test wants a non-empty name, an
// access of exactly "R" or "RW", and an address of r-1. Family D records above 62 are exempt from
// the address check because they hold compact image positions instead.
TEST(DefaultFiles, RecordsCarryTheirRegisterNumbers)
{
    for (std::string_view model : DefaultFileModels()) {
        const ParameterImage file = LoadDefaultFile(model);
        const char family = FamilyOf(std::string(model));
        const int last = LastShownRecord(std::string(model));
        for (int r = 1; r <= last; ++r) {
            const ParameterRecord& record = file[static_cast<std::size_t>(r)];
            EXPECT_FALSE(record.NameString().empty()) << model << " record " << r;
            const std::string access = record.AccessString();
            EXPECT_TRUE(access == "R" || access == "RW") << model << " record " << r;
            if (family != 'D' || r <= 62) {
                EXPECT_EQ(std::to_string(r - 1), record.AddrString()) << model << " record " << r;
            }
        }
        // A and B keep register 79, read but never shown, in record 80.
        for (int r = (family == 'A' || family == 'B') ? 81 : last + 1; r < 160; ++r) {
            EXPECT_TRUE(file[static_cast<std::size_t>(r)].NameString().empty()) << model << " record " << r;
        }
    }
    // The family D image order.
    const ParameterImage dassen = LoadDefaultFile("Dassen");
    const ParameterImage pardox = LoadDefaultFile("Pardox");
    // Compact image order: Dassen's records 63-66 and Pardox's records 63-70 must carry these
    // register addresses in this order, matching what StoreFamilyDStep keeps.
    const char* first[] = {"128", "140", "142", "143"};
    const char* second[] = {"128", "129", "130", "131", "132", "140", "142", "143"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(first[i], dassen[static_cast<std::size_t>(63 + i)].AddrString());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(second[i], pardox[static_cast<std::size_t>(63 + i)].AddrString());
}

TEST(DefaultFiles, ProgHoldsTheModelCodeOfItsOwnSetUpRow)
{
    for (std::string_view model : DefaultFileModels()) {
        const ParameterImage file = LoadDefaultFile(model);
        // Counts every PROG record in the file, and value keeps the last one. The ASSERT that
        // exactly one exists makes that value unambiguous.
        int progs = 0;
        double value = 0;
        for (const ParameterRecord& record : file)
            if (record.NameString() == "PROG") {
                ++progs;
                value = record.Value;
            }
        ASSERT_EQ(1, progs) << model;
        const int code = static_cast<int>(100 * value);  // Open File: the whole part of 100 x Value
        // The code must resolve to a set-up row naming this same model, and it must equal the code
        // in the model's own definition. For example, a PROG value of 12.34 gives code 1234.
        const ModelSetUpRow* row = FindModelSetUpRow(code);
        ASSERT_NE(nullptr, row) << model << " PROG " << value;
        EXPECT_EQ(model, row->FileModel) << model;
        EXPECT_EQ(LoadModelDefinition(model, SourceDir).ModelCode, code) << model;
    }
}

// Record 72 tells the file kinds apart. For A and B it holds the model as a fractional value of at
// least 5. For D it has a zero range. For every other family it must not look like the A/B form,
// must carry a non-zero range, and the model sits in record 141 instead.
TEST(DefaultFiles, OpenFileTellsTheKindOfFileApart)
{
    for (std::string_view model : DefaultFileModels()) {
        const ParameterImage file = LoadDefaultFile(model);
        const char family = FamilyOf(std::string(model));
        const ParameterRecord& r72 = file[72];
        // A value counts as fractional when it differs from its own truncation: 12.34 does, while
        // 12.0 does not.
        const bool fractional = r72.Value != std::trunc(r72.Value);
        const int hundreds = LoadModelDefinition(model, SourceDir).ModelCode / 100;
        if (family == 'A' || family == 'B') {  // the model sits in record 72
            EXPECT_TRUE(fractional && r72.Value >= 5) << model;
            // The hundreds must agree with the definition's model code. For example, a value of
            // 12.34 gives 1234 / 100 = 12, which matches code 1234.
            EXPECT_EQ(hundreds, static_cast<int>(100 * r72.Value) / 100) << model;
        } else if (family == 'D') {  // a short file: record 72 has no range
            EXPECT_EQ(0.0, r72.RangeLow) << model;
            EXPECT_EQ(0.0, r72.RangeHigh) << model;
        } else {  // the model sits in record 141
            EXPECT_FALSE(fractional && r72.Value >= 5) << model;
            EXPECT_TRUE(r72.RangeLow != 0 || r72.RangeHigh != 0) << model;
            const double v141 = file[141].Value;
            // Family E stores the code as a whole number, so 1234 is divided directly. C and F
            // store it in hundredths, like PROG, so 12.34 is first multiplied by 100.
            if (family == 'E')
                EXPECT_EQ(hundreds, static_cast<int>(v141) / 100) << model;
            else
                EXPECT_EQ(hundreds, static_cast<int>(100 * v141) / 100) << model;
        }
    }
}

TEST(DefaultFiles, TervinCarriesItsDefinitionTable)
{
    const ParameterImage file = LoadDefaultFile("Tervin");
    int offset = 0, full = 0, readOnly = 0, reserved = 0;
    // The offset range and the full range differ in RangeLow, so no record is counted twice. Since
    // 52 + 104 = 156, every one of Tervin's records must carry one of these two ranges.
    for (int r = 1; r <= 156; ++r) {
        const ParameterRecord& record = file[static_cast<std::size_t>(r)];
        if (record.RangeLow == -19999.0 && record.RangeHigh == 45536.0) ++offset;
        if (record.RangeLow == 0.0 && record.RangeHigh == 65536.0) ++full;
        if (record.AccessString() == "R") ++readOnly;
        if (record.IsReserved()) ++reserved;
    }
    EXPECT_EQ(52, offset);
    EXPECT_EQ(104, full);
    EXPECT_EQ(22, readOnly);
    EXPECT_EQ(39, reserved);
    struct Expected {
        int Record;
        const char* Name;
        double Low;
        const char* Access;
    };
    // Spot checks that pin names, lows and access at both ends of the table and in between. The
    // loop also requires each record's address to be its record number minus one.
    const Expected expected[] = {{1, "SP1", -19999, "RW"},   {156, "SFTR", 0, "R"},  {155, "SFTH", -19999, "RW"},
                                 {153, "SFL1", 0, "RW"},     {141, "PROG", 0, "R"},  {72, "PROG71", 0, "R"},
                                 {65, "PV64", -19999, "R"},  {67, "MV166", 0, "R"},  {116, "RESERVED", 0, "R"},
                                 {77, "CJCT", -19999, "R"},  {115, "CT1R", 0, "R"},  {107, "RETY", 0, "RW"}};
    for (const Expected& e : expected) {
        const ParameterRecord& record = file[static_cast<std::size_t>(e.Record)];
        EXPECT_EQ(e.Name, record.NameString()) << e.Record;
        EXPECT_EQ(e.Low, record.RangeLow) << e.Record;
        EXPECT_EQ(e.Access, record.AccessString()) << e.Record;
        EXPECT_EQ(std::to_string(e.Record - 1), record.AddrString());
    }
}

// The controller's identification (register 5, then 140 or 71) finds the model again from the
// default register values that the simulator serves.
TEST(DefaultFiles, DefaultRegistersIdentifyTheirModel)
{
    for (std::string_view model : DefaultFileModels()) {
        const ModelDefinition definition = LoadModelDefinition(model, SourceDir);
        std::map<int, int> registers;
        // Later defaults for the same register overwrite earlier ones in the map.
        for (const RegisterDefault& reg : RegisterDefaults(definition))
            registers[reg.Register] = reg.Raw;
        // Register 5 must be present, and at least one of 140 and 71. A register that is absent
        // still reads as 0 through word.
        ASSERT_TRUE(registers.count(5) && registers.count(140) + registers.count(71) > 0) << model;
        int code = 0;
        const auto word = [&](int reg) { return registers.count(reg) ? registers.at(reg) : 0; };
        // When register 5 is above 2, register 140 holds the code. Otherwise register 71 holds it
        // only when its hundreds are one of the listed values. For example, 1234 in register 71
        // gives hundreds 12, so the code is 1234, while 500 gives 5 and the code falls back to
        // register 140.
        if (word(5) > 2) {
            code = word(140);
        } else {
            const int hundreds = word(71) / 100;
            code = (hundreds == 6 || hundreds == 11 || hundreds == 12 || hundreds == 13 || hundreds == 33 ||
                    hundreds == 34)
                       ? word(71)
                       : word(140);
        }
        const ModelSetUpRow* row = FindModelSetUpRow(code);
        ASSERT_NE(nullptr, row) << model << " identifies as " << code;
        EXPECT_EQ(model, row->FileModel) << model;
        EXPECT_EQ(definition.ModelCode, code) << model;
    }
}

// The rows on which the cell editor opens an option list (it commits the list's item index
// there) must be named like an entry of the family's option table; every other editable row
// must not be, or the editor would open a list where a number is typed.
struct OptionGrid {
    int Grid;                // family grid g (0 = first)
    std::set<int> Options;   // rows that commit an item index
    std::set<int> Skipped;   // rows that open no editor or commit nothing
    int Searched;            // entries of the table the filler searches
};

// Builds the inclusive range: Rows(14, 25) has 12 rows, and a first above last gives an empty set.
std::set<int> Rows(int first, int last)
{
    std::set<int> rows;
    for (int r = first; r <= last; ++r) rows.insert(r);
    return rows;
}

// Takes a by value, so the caller's set literal is merged into a copy and returned.
std::set<int> Join(std::set<int> a, const std::set<int>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// Checks each grid's 27 rows against the first Searched entries of the table. A row in Options
// must find its record's name, any other row must not, and a Skipped row is left out entirely.
void CheckOptionRows(const std::string& model, const OptionEntry* table, const std::vector<OptionGrid>& grids)
{
    const ParameterImage file = LoadDefaultFile(model);
    for (const OptionGrid& grid : grids)
        for (int row = 1; row <= 27; ++row) {
            if (grid.Skipped.count(row))
                continue;
            // Grids are 27 rows wide, so grid 1 row 5 reads record 27 * 1 + 5 = 32.
            const std::string name = file[static_cast<std::size_t>(27 * grid.Grid + row)].NameString();
            const bool listed = FindOptionEntry(table, grid.Searched, name) >= 0;
            EXPECT_EQ(grid.Options.count(row) > 0, listed)
                << model << " grid " << grid.Grid << " row " << row << " (" << name << ")";
        }
}

TEST(DefaultFiles, OptionRowsMatchTheOptionCatalogue)
{
    // The catalogue is built before the checks and reset at the end. Every check used here is
    // non-fatal, so the reset is reached even when rows fail.
    BuildOptionCatalogue();
    for (const std::string& model : ModelsOfFamily.at('A'))
        CheckOptionRows(model, OptionTable1.data(),
                        {{0, {4, 5, 6, 7, 13, 18, 19, 20, 24, 26}, {}, 29},
                         {1, Join({1, 2, 7, 9, 11, 12}, Rows(14, 25)), {26, 27}, 29}});
    // B differs from A by option row 14 in grid 0, and by rows 7 and 11 in grid 1, which are
    // numeric rows for B.
    for (const std::string& model : ModelsOfFamily.at('B'))
        CheckOptionRows(model, OptionTable1.data(),
                        {{0, {4, 5, 6, 7, 13, 14, 18, 19, 20, 24, 26}, {}, 29},
                         {1, Join({1, 2, 9, 12}, Rows(14, 25)), {26, 27}, 29}});
    for (const std::string& model : ModelsOfFamily.at('C'))
        CheckOptionRows(model, OptionTable2.data(),
                        {{0, {25, 26, 27}, {}, 36},
                         {1, Join({2, 3, 4, 5, 6, 9, 10, 11, 16, 17, 18, 27}, Rows(21, 24)), {}, 36},
                         {2, Join({1}, Rows(4, 20)), Rows(21, 27), 37}});
    // The two D models use separate tables: Pardox searches 14 entries in its second grid, while
    // Dassen searches 13, and their option rows differ there.
    CheckOptionRows("Dassen", OptionTable3.data(),
                    {{0, {10, 11, 12, 16, 18}, {7, 8, 17}, 13}, {1, {9, 15, 16, 18, 19, 21, 22, 23}, Rows(25, 27), 13}});
    CheckOptionRows("Pardox", OptionTable4.data(),
                    {{0, {10, 11, 12, 16, 18}, {7, 8, 17}, 13},
                     {1, {8, 9, 13, 15, 16, 18, 19, 21, 22}, Rows(25, 27), 14}});
    for (const std::string& model : ModelsOfFamily.at('E'))
        CheckOptionRows(model, OptionTable5.data(),
                        {{0, {9, 10, 11, 12, 15, 16, 19}, {4}, 37},
                         {1, {7, 16, 17, 18, 19, 25}, {5, 6, 14, 15, 24}, 37},
                         {2, Join({4, 5, 6, 7, 9, 10, 13, 14, 27}, Rows(17, 24)), {12, 16, 26}, 37},
                         {3, {1, 3, 9, 10, 12, 15, 16}, Join({5}, Rows(23, 27)), 37}});
    ResetOptionCatalogue();
}

// Every family F mnemonic that names an option entry of table 6 is one the filler reaches from
// its grid: E5FN and E6FN only in grid 27, OFS1-OFS3 by their slot entries in grid 25.
TEST(DefaultFiles, FamilyFOptionRowsAreReachable)
{
    BuildOptionCatalogue();
    for (const std::string& model : ModelsOfFamily.at('F')) {
        const ParameterImage file = LoadDefaultFile(model);
        for (int r = 1; r <= 156; ++r) {
            const std::string name = file[static_cast<std::size_t>(r)].NameString();
            // Family F grids start at 22 and each holds 27 records. Records 1-27 fall in grid 22,
            // 82-108 in grid 25 (OFS1 at record 104 gives 22 + 103 / 27 = 25), and 136-156 in grid
            // 27.
            const int grid = 22 + (r - 1) / 27;
            if (name == "OFS1" || name == "OFS2" || name == "OFS3") {
                EXPECT_EQ(25, grid) << model << " " << name;
                continue;
            }
            // Names that match no entry among the first 58 are plain numeric rows and are skipped.
            const int anywhere = FindOptionEntry(OptionTable6, name, 58);
            if (anywhere < 0)
                continue;
            // Outside grid 27 only the first 56 entries are searched, so a name found only in
            // entries 57-58 fails unless its record lies in grid 27. E6FN at record 147, for
            // example, lands in grid 27.
            const int reachable = FindOptionEntry(OptionTable6, name, grid == 27 ? 58 : 56);
            EXPECT_GE(reachable, 0) << model << " record " << r << " (" << name << ") in grid " << grid;
        }
    }
    ResetOptionCatalogue();
}

// --- The defaults read back through the program's own decoders --------------------------------

double Parsed(const std::string& text) { return StrToFloat(text); }

// An empty text fails fatally, which returns only from this helper. The tolerance is relative with
// a floor of 1: for 0.5 it is 1e-9, and for 4553.6 it is about 4.6e-6.
void ExpectSameValue(double expected, const std::string& shown, const std::string& where)
{
    ASSERT_FALSE(shown.empty()) << where;
    const double value = Parsed(shown);
    EXPECT_NEAR(expected, value, 1e-9 * std::max(1.0, std::fabs(expected))) << where << " shows " << shown;
}

// Turns the definition's defaults into a register-to-word map. A later default for the same
// register replaces an earlier one.
std::map<int, int> RawByRegister(const ModelDefinition& definition)
{
    std::map<int, int> raw;
    for (const RegisterDefault& reg : RegisterDefaults(definition))
        raw[reg.Register] = reg.Raw;
    return raw;
}

// Zeroes the image, then stores each word big-endian at bytes 2*reg and 2*reg+1. Registers whose
// low byte would fall past N are skipped: a 600-byte image takes registers 0-299.
template <std::size_t N>
void FillImage(std::array<std::uint8_t, N>& image, const std::map<int, int>& raw)
{
    image.fill(0);
    for (const auto& [reg, word] : raw)
        if (static_cast<std::size_t>(reg) * 2 + 1 < N) {
            image[static_cast<std::size_t>(reg) * 2] = static_cast<std::uint8_t>(word >> 8);
            image[static_cast<std::size_t>(reg) * 2 + 1] = static_cast<std::uint8_t>(word & 0xFF);
        }
}

// The value tests overwrite ParameterTable, the formatting state and the register images, so
// TearDown restores all three before the next test.
class DefaultValues : public ::testing::Test {
protected:
    void TearDown() override
    {
        ResetParameterTable();
        ResetFormattingState();
        ClearRegisterImages();
    }
};

TEST_F(DefaultValues, FamiliesAAndBScaleBackToTheirValues)
{
    for (const char family : {'A', 'B'})
        for (const std::string& model : ModelsOfFamily.at(family)) {
            const ModelDefinition definition = LoadModelDefinition(model, SourceDir);
            ParameterTable = definition.Records;
            const std::map<int, int> raw = RawByRegister(definition);
            // Sets the low bytes of registers 14, 25 and 4, in that order, as the decoder
            // settings. The input code is 4 for an input type below 11 and the DP register 6
            // otherwise: type 3 gives 4, and type 12 with DP 2 gives 2.
            DecodeSettingsAB = {raw.at(14) & 0xFF, raw.at(25) & 0xFF, raw.at(4) & 0xFF};
            const int inputCode = (raw.at(4) & 0xFF) < 11 ? 4 : (raw.at(6) & 0xFF);
            // Record r holds register r-1 for records 1-79. Reserved records are skipped because
            // they carry no value to compare.
            for (int r = 1; r <= 79; ++r) {
                const ParameterRecord& record = definition.Records[static_cast<std::size_t>(r)];
                if (record.IsReserved())
                    continue;
                const int word = raw.at(r - 1);
                // The word is split back into its high and low bytes, as a register read would
                // deliver them, and scaled with the record's own range.
                const std::string text = ScaleRegisterValue(static_cast<std::uint8_t>(word >> 8),
                                                            static_cast<std::uint8_t>(word & 0xFF), r, DecimalIndex(inputCode),
                                                            record.RangeLow, record.RangeHigh);
                ExpectSameValue(record.Value, text, model + " record " + std::to_string(r));
            }
        }
}

TEST_F(DefaultValues, FamilyDScalesBackToItsValues)
{
    for (const std::string& model : ModelsOfFamily.at('D')) {
        const ModelDefinition definition = LoadModelDefinition(model, SourceDir);
        ParameterTable = definition.Records;
        const std::map<int, int> raw = RawByRegister(definition);
        // Family D's rule switches at input type 13 instead of 11, and takes the DP from register
        // 11. For example, type 12 gives 4, while type 13 with DP 2 gives 2.
        const int inputCode = (raw.at(9) & 0xFF) < 13 ? 4 : (raw.at(11) & 0xFF);
        for (int r = 1; r <= 70; ++r) {
            const ParameterRecord& record = definition.Records[static_cast<std::size_t>(r)];
            // Undefined records are skipped. A defined record's raw default is read by record, not
            // by register, because records above 62 hold compact image positions whose register is
            // not r-1.
            if (!definition.Defined[static_cast<std::size_t>(r)])
                continue;
            const int word = *definition.RawDefaults[static_cast<std::size_t>(r)];
            const std::string text =
                ScaleRegisterValue2(static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word & 0xFF), r,
                                    record.RangeLow, record.RangeHigh, DecimalIndex(inputCode));
            ExpectSameValue(record.Value, text, model + " record " + std::to_string(r));
        }
    }
}

TEST_F(DefaultValues, FamilyCDecodesBackToItsValues)
{
    for (const std::string& model : ModelsOfFamily.at('C')) {
        const ModelDefinition definition = LoadModelDefinition(model, SourceDir);
        ParameterTable = definition.Records;
        const std::map<int, int> raw = RawByRegister(definition);
        // The image is filled before RefreshFamilyCSettings so the settings are taken from this
        // model's defaults.
        FillImage(RegisterImageC, raw);
        RefreshFamilyCSettings();
        for (int r = 1; r <= 148; ++r) {
            const ParameterRecord& record = definition.Records[static_cast<std::size_t>(r)];
            // Family C shows the offset in RangeLow plus the raw word as an integer text, then
            // rescales it by the record's decimal class. For example, -19999 + 20123 gives "124",
            // and one decimal turns it into 12.4.
            const std::string text = std::to_string(static_cast<long long>(record.RangeLow) + raw.at(r - 1));
            std::string shown;
            RescaleDecimalText(text, DecimalClassOfParameter(r), shown);
            ExpectSameValue(record.Value, shown, model + " record " + std::to_string(r));
        }
    }
}

TEST_F(DefaultValues, FamilyEDecodesBackToItsValues)
{
    for (const std::string& model : ModelsOfFamily.at('E')) {
        const ModelDefinition definition = LoadModelDefinition(model, SourceDir);
        const std::map<int, int> raw = RawByRegister(definition);
        // Sivlan is decoded as the second variant, with its own image and its own decimal-class
        // table.
        const bool second = model == "Sivlan";
        FillImage(second ? RegisterImageE2 : RegisterImageE, raw);
        for (int reg = 0; reg <= 143; ++reg) {
            const ParameterRecord& record = definition.Records[static_cast<std::size_t>(reg + 1)];
            const int word = raw.at(reg);
            // Words above 32767 are read as two's complement, so 65535 gives "-1" and 65526 gives
            // "-10".
            const std::string text = std::to_string(word > 32767 ? word - 65536 : word);
            std::string shown = text;
            // Only registers 0-134 are rescaled. Registers 135-143 are compared as plain integer
            // text, and a register that has no class and belongs to a reserved record is skipped.
            if (reg <= 134) {
                shown.clear();
                RescaleDecimalText(text, second ? DecimalClassOfParameter3(reg) : DecimalClassOfParameter2(reg), shown);
                if (shown.empty() && record.IsReserved())
                    continue;  // a register without class and without parameter shows nothing
            }
            ExpectSameValue(record.Value, shown, model + " register " + std::to_string(reg));
        }
    }
}

TEST_F(DefaultValues, FamilyFDecodesBackToItsValues)
{
    for (const std::string& model : ModelsOfFamily.at('F')) {
        const ModelDefinition definition = LoadModelDefinition(model, SourceDir);
        const std::map<int, int> raw = RawByRegister(definition);
        FillImage(RegisterImageF, raw);
        for (int reg = 0; reg <= 155; ++reg) {
            const ParameterRecord& record = definition.Records[static_cast<std::size_t>(reg + 1)];
            const int word = raw.at(reg);
            // Records with the offset low of -19999 subtract it from the word, so 20123 gives
            // "124". Every register from 0 to 155 is compared, with none skipped.
            const std::string text = std::to_string(record.RangeLow == -19999 ? word - 19999 : word);
            std::string shown;
            RescaleDecimalText(text, DecimalClassOfParameter4(reg), shown);
            ExpectSameValue(record.Value, shown, model + " register " + std::to_string(reg));
        }
    }
}

}  // namespace
