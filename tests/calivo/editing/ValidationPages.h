#pragma once
// Pages for the validator tests: the parameter table of a model (its default file, which the build
// generates into bin/) and the page of VALUE and NAME texts that its default values give.
#include <string>
#include <utility>
#include <vector>

#include "calivo/editing/rules/ValidationCore.h"
#include "tests/support/MemoryGrids.h"

// A page held in memory; a cell never written reads "".
using MemoryPage = MemoryGrids;

enum class PageFamily { A, B, C, D };

struct FamilyModel {
    PageFamily Family;
    const char* Model;  // default file "default-<Model>(oC).set"
    int ModelCode;
};

// The models whose default pages the validation tests use.
inline const FamilyModel Kilvar{PageFamily::A, "Kilvar", 1150};
inline const FamilyModel Nepric{PageFamily::B, "Nepric", 3350};
inline const FamilyModel Quenta{PageFamily::C, "Quenta", 50};
inline const FamilyModel Morvik{PageFamily::C, "Morvik", 150};
inline const FamilyModel Felwin{PageFamily::C, "Felwin", 350};
inline const FamilyModel Gorvan{PageFamily::C, "Gorvan", 450};
inline const FamilyModel Dassen{PageFamily::D, "Dassen", 250};
inline const FamilyModel Pardox{PageFamily::D, "Pardox", 550};

// The same page under another model code of the family (a variant).
inline FamilyModel WithCode(FamilyModel model, int code)
{
    model.ModelCode = code;
    return model;
}

// One cell of a page: column 2 (VALUE) of `Row` of `Grid`.
struct CellEdit {
    int Grid;
    int Row;
    std::string Text;
};

// The grids a family's validator reads and the rows each shows (records 27 * g + row).
std::vector<std::pair<int, int>> FamilyGrids(PageFamily family);

// Loads the model's default file from bin/ into ParameterTable; false when it cannot be read.
bool LoadDefaultTable(const std::string& model);
inline bool LoadFamilyTable(const FamilyModel& model) { return LoadDefaultTable(model.Model); }

// The page that the table's default values give: NAME = the record's name, VALUE = its Value as
// a number text ("BPLS" for an O1FT/O2FT value of -0.1). Grids beyond the validated ones are
// left empty.
MemoryPage DefaultPage(PageFamily family);

// Applies edits to a page.
void Apply(MemoryPage& page, const std::vector<CellEdit>& edits);

// Copies the page into the main window's grids (ADDR, NAME and VALUE of every validated row).
void ShowPage(const MemoryPage& page, PageFamily family);
