#pragma once
// The main window's 27 parameter grids as GridAccess.
#include "calivo/common/GridAccess.h"

class FormGridAccess : public GridAccess {
public:
    std::string Cell(int grid, int col, int row) const override;
    void SetCell(int grid, int col, int row, const std::string& text) override;
};
