/*
 * Reads a model's default parameter file into a parameter table and derives everything else from
 * the model code alone. RunParameterLoader calls the steps in a fixed order: read the file, set
 * the register count, pick the block, adjust option counts, adjust records (only after a good
 * read), then build the grid texts. Block selection by LoaderBlockForModel drives the adjustments
 * and, through the static layout table, the texts. The overload without tables works on the
 * program's global ParameterTable, RegisterCount and option tables.
 */
#include "calivo/common/ParameterLoader.h"

#include <cstddef>

namespace {

// Inclusive at both ends: Within(2199, 601, 2199) is true, Within(600, 601, 2199) is false.
bool Within(int code, int first, int last) { return code >= first && code <= last; }

// Only the first GridCount slots of Grids and RowsFilled are used; the zeros behind them are never
// read. Example: block F fills grids 22 to 27, five of 27 rows and one of 21, so its last shown
// record is 27 * 5 + 21 = 156.
constexpr std::array<LoaderBlockLayout, 6> LoaderBlockLayouts = {{
    {LoaderBlock::D, 3, {13, 14, 15, 0, 0, 0}, {27, 27, 26, 0, 0, 0}, false},
    {LoaderBlock::C, 6, {7, 8, 9, 10, 11, 12}, {27, 27, 27, 27, 27, 14}, true},
    {LoaderBlock::A, 3, {1, 2, 3, 0, 0, 0}, {27, 27, 25, 0, 0, 0}, false},
    {LoaderBlock::B, 3, {4, 5, 6, 0, 0, 0}, {27, 27, 25, 0, 0, 0}, false},
    {LoaderBlock::E, 6, {16, 17, 18, 19, 20, 21}, {27, 27, 27, 27, 27, 14}, true},
    {LoaderBlock::F, 6, {22, 23, 24, 25, 26, 27}, {27, 27, 27, 27, 27, 21}, true},
}};

// Indexes with std::array::operator[], so `index` must lie in 0..159.
ParameterRecord& Record(ParameterImage& table, int index) { return table[static_cast<std::size_t>(index)]; }

}  // namespace

// Tests run in order and the first match returns. Example: 2250 fails every range before 2201-2299
// and gets 160; 600 and 2200 fall through to 150.
std::int32_t RegisterCountForModel(int modelCode)
{
    if (Within(modelCode, 601, 2199)) return 80;
    if (Within(modelCode, 201, 299)) return 67;
    if (Within(modelCode, 3601, 3699)) return 67;
    if (Within(modelCode, 6001, 8999)) return 160;
    if (Within(modelCode, 4201, 4299)) return 160;
    if (Within(modelCode, 2201, 2299)) return 160;
    if (Within(modelCode, 3301, 3499)) return 80;
    return 150;
}

LoaderBlock LoaderBlockForModel(int modelCode)
{
    // 501-599 must be tested before the "below 600" rule, or it would land in C: 550 gives D, 450
    // gives C. Zero and negative codes also give C.
    if (Within(modelCode, 201, 299) || Within(modelCode, 501, 599) || Within(modelCode, 3601, 3699))
        return LoaderBlock::D;
    if (modelCode < 600)
        return LoaderBlock::C;
    if (Within(modelCode, 601, 1999))
        return LoaderBlock::A;
    if (Within(modelCode, 3001, 3499))
        return LoaderBlock::B;
    if (Within(modelCode, 3501, 3599) || Within(modelCode, 3701, 3899))
        return LoaderBlock::E;
    if (Within(modelCode, 2201, 2399) || Within(modelCode, 4201, 4499) || Within(modelCode, 6001, 8999))
        return LoaderBlock::F;
    return LoaderBlock::None;
}

// Linear search over the six entries; the pointer refers to the static table and stays valid for
// the program's lifetime.
const LoaderBlockLayout* FindLoaderBlockLayout(LoaderBlock block)
{
    for (const LoaderBlockLayout& layout : LoaderBlockLayouts)
        if (layout.Block == block)
            return &layout;
    return nullptr;
}

void ApplyVariantRecordAdjustments(int modelCode, ParameterImage& table)
{
    // For a negative code the remainder is negative and so counts as below 23 and below 40.
    const int lastTwo = modelCode % 100;
    switch (LoaderBlockForModel(modelCode)) {
    case LoaderBlock::A:
        // The two conditions are independent: 1722 gets only the first change, 1730 only the
        // second, and 1723 to 1727 neither.
        if (lastTwo < 23) {
            Record(table, 39).MaxValue = 1;
            Record(table, 27).SetNameText(ReservedName);
            Record(table, 35).SetNameText(ReservedName);
        }
        if (lastTwo >= 28)
            Record(table, 36).MaxValue = 4;
        break;
    case LoaderBlock::B:
        if (lastTwo < 23) {
            Record(table, 39).MaxValue = 1;
            Record(table, 27).SetNameText(ReservedName);
            Record(table, 35).SetNameText(ReservedName);
        }
        break;
    case LoaderBlock::C:
        if (lastTwo < 40) {
            ParameterRecord& record = Record(table, 15);
            record.SetNameText(ReservedName);
            record.MinValue = -2000;
            record.MaxValue = 65535;
        }
        break;
    case LoaderBlock::E:
        // E also covers 3701-3736 and 3801-3899; those codes fall through both branches unchanged.
        if (Within(modelCode, 3501, 3599)) {
            static constexpr const char* Names[] = {"A1DL", "A2DL", "A3DL"};
            for (int i = 0; i < 3; ++i) {
                ParameterRecord& record = Record(table, 125 + i);
                record.RangeLow = 0;
                record.RangeHigh = 9959;
                record.SetAccess("RW");
                record.SetNameText(Names[i]);
            }
            for (int r = 52; r <= 56; ++r)
                Record(table, r).SetNameText(ReservedName);
            for (int r = 86; r <= 101; ++r)
                Record(table, r).SetNameText(ReservedName);
        } else if (Within(modelCode, 3737, 3799)) {
            static constexpr const char* Names[] = {"MEO2", "A1DL", "A2DL", "A3DL", "MAEO"};
            static constexpr double Highs[] = {15, 9959, 9959, 9959, 15};
            for (int i = 0; i < 5; ++i) {
                ParameterRecord& record = Record(table, 124 + i);
                record.RangeLow = 0;
                record.RangeHigh = Highs[i];
                record.SetAccess("RW");
                record.SetNameText(Names[i]);
            }
        }
        break;
    case LoaderBlock::F:
        // Applies to every F code, whatever its last two digits.
        for (int r : {11, 133, 134})
            Record(table, r).SetAccess("R");
        break;
    case LoaderBlock::D:
    case LoaderBlock::None:
        break;
    }
}

// Runs whatever the file read returned, so a failed read still changes these counts.
void ApplyVariantOptionCounts(int modelCode, std::array<OptionEntry, 29>& optionTable1,
                              std::array<OptionEntry, 60>& optionTable6)
{
    const int lastTwo = modelCode % 100;
    switch (LoaderBlockForModel(modelCode)) {
    case LoaderBlock::A:
    case LoaderBlock::B:
        if (lastTwo < 23)
            optionTable1[13].OptionCount = 2;  // COMM
        break;
    case LoaderBlock::F:
        for (std::size_t entry = 26; entry <= 33; ++entry)  // SEL1 to SEL8
            optionTable6[entry].OptionCount = lastTwo >= 8 ? 35 : 34;
        optionTable6[34].OptionCount = lastTwo >= 15 ? 3 : 2;  // "OFS1-Tervin"
        break;
    default:
        break;
    }
}

std::vector<GridCellText> LoaderGridTexts(int modelCode, const ParameterImage& table)
{
    // Texts are ordered: all header rows first, then row 1 of every grid, row 2 of every grid, and
    // so on.
    std::vector<GridCellText> texts;
    const LoaderBlockLayout* layout = FindLoaderBlockLayout(LoaderBlockForModel(modelCode));
    if (layout == nullptr)
        return texts;

    for (int g = 0; g < layout->GridCount; ++g) {
        const int grid = layout->Grids[static_cast<std::size_t>(g)];
        texts.push_back({grid, 0, 0, "ADDR"});
        texts.push_back({grid, 0, 1, "NAME"});
        texts.push_back({grid, 0, 2, "VALUE"});
    }
    for (int row = 1; row <= 27; ++row) {
        for (int g = 0; g < layout->GridCount; ++g) {
            if (row > layout->RowsFilled[static_cast<std::size_t>(g)])
                continue;
            const int grid = layout->Grids[static_cast<std::size_t>(g)];
            // Grid g, row r shows record 27 * g + r, so record 0 is never shown: g = 1, row 1
            // gives record 28.
            const ParameterRecord& record = table[static_cast<std::size_t>(27 * g + row)];
            texts.push_back({grid, row, 0, record.AddrString()});
            // Only C, E and F substitute "RESVD"; A, B and D show "RESERVED" as stored. The VALUE
            // cell is written only here.
            if (layout->ShowsReservedAsResvd && record.IsReserved()) {
                texts.push_back({grid, row, 1, "RESVD"});
                texts.push_back({grid, row, 2, " "});
            } else {
                texts.push_back({grid, row, 1, record.NameString()});
            }
        }
    }
    return texts;
}

ParameterLoadResult RunParameterLoader(int modelCode, const std::filesystem::path& path, ParameterImage& table,
                                       std::int32_t& registerCount, std::array<OptionEntry, 29>& optionTable1,
                                       std::array<OptionEntry, 60>& optionTable6)
{
    ParameterLoadResult result;
    // On any failure the table keeps the previous contents, and Status says why.
    result.File = ReadParameterFile(path, table);
    registerCount = RegisterCountForModel(modelCode);
    result.Block = LoaderBlockForModel(modelCode);
    ApplyVariantOptionCounts(modelCode, optionTable1, optionTable6);
    // Adjusting a table that kept another model's records would mix the two models' definitions.
    if (result.File.Ok())
        ApplyVariantRecordAdjustments(modelCode, table);
    // Built last so renamed and read-only records from the adjustments appear in the texts.
    result.GridTexts = LoaderGridTexts(modelCode, table);
    return result;
}

ParameterLoadResult RunParameterLoader(int modelCode, const std::filesystem::path& path)
{
    return RunParameterLoader(modelCode, path, ParameterTable, RegisterCount, OptionTable1, OptionTable6);
}
