#pragma once

// The model family table of the model set-up: which family number, family, default parameter
// file, display name, grids, block reader and decoder a model code gets. This is the single
// source of those facts; the set-up, the data generator and the tests all read it from here.
// Other commands that test their own model-code ranges (writers, file commands) keep their
// ranges with them.

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The block readers and decoders the set-up runs, named as the program names them.
enum class SetUpReader {
    ReadPage80Checked,  // family A, decodes into grids 1-3 itself
    ReadPage80,         // family B, decodes into grids 4-6 itself
    ReadPage148,        // family C
    ReadLimitPage,      // family D, first register image variant, decodes itself
    ReadLimitPage2,     // family D, second variant, decodes itself
    ReadProgramPage,    // family E, first variant
    ReadProgramPage2,   // family E, second variant
    ReadPage156,        // family F
};

enum class SetUpDecoder {
    None,  // the reader decodes itself
    FillGrids7to12,
    FillGrids16to21,
    FillGrids16to21b,
    FillGrids22to27,
};

std::string_view SetUpReaderName(SetUpReader reader);
std::string_view SetUpDecoderName(SetUpDecoder decoder);

// One row of the set-up table. A row is matched either by the hundreds of the model code
// (Hundreds >= 0) or by the inclusive range [RangeFirst, RangeLast] (Hundreds == -1).
struct ModelSetUpRow {
    int Hundreds;
    int RangeFirst;
    int RangeLast;
    int FamilyNumber;
    char Family;                 // 'A' to 'F'
    std::string_view FileModel;  // model name of the default file: "default-<FileModel>(oC).set"
    std::string_view DisplayKey; // [ModelNo] key of the tab caption
    int FirstGrid;               // the family's grids, FirstGrid..LastGrid
    int LastGrid;
    SetUpReader Reader;
    SetUpDecoder Decoder;

    std::string DefaultFileName() const;
    bool Matches(int modelCode) const;
};

// All 27 rows: the hundreds rows first, then the ranges in the order the dispatch tests them
// (1-99, 101-199, 201-299, 3601-3699, 301-399, 401-499, 501-599).
extern const std::array<ModelSetUpRow, 27> ModelSetUpTable;

// The dispatch of the set-up: the hundreds of the code first; for any other hundreds the
// ranges in their order. nullptr means "no branch" (0, 100, 200, 300, 400, 500, 3600, every
// code of hundreds 7-10, 14-21, 24-32, 39-41, 43, 45-61, 63-71, 74-81 and 86 and above).
const ModelSetUpRow* FindModelSetUpRow(int modelCode);

// "default-" + model + "(oC).set".
std::string DefaultParameterFileName(std::string_view model);

// The model names that have a default parameter file, each once, in table order (25 names).
std::vector<std::string_view> DefaultFileModels();

// The 29 [ModelNo] keys the set-up reads from "Product.ini", in reading order.
extern const std::array<std::string_view, 29> ModelDisplayNameKeys;

// Where a family's grids go: each shown grid at Top = PageControl1.Top + GridTopOffset and
// Left = PageControl1.Left + its offset.
inline constexpr int GridTopOffset = 30;

struct GridPlacement {
    char Family;
    int GridCount;
    std::array<int, 6> Grids;
    std::array<int, 6> LeftOffsets;
};

extern const std::array<GridPlacement, 6> GridPlacementTable;

// The placement of family 'A' to 'F', or nullptr.
const GridPlacement* FindGridPlacement(char family);

// The rule of PlaceGridsForFamily: family numbers 6, 11, 12, 13 place family A; 33, 34
// family B; 35, 37, 38 family E; 22, 23, 42, 44, 62, 72, 73, 82, 83, 84, 85 family F. Any other
// number (families C and D included: the set-up places those itself) gives nullptr.
const GridPlacement* PlacementForFamilyNumber(int familyNumber);
