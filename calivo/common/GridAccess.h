#pragma once
// The one way program code reaches the cells of the 27 parameter grids: decoders fill VALUE
// cells through it, validators and encoders read them, the writers and the file commands read
// and fill them. The main window adapts its grids to it (calivo/services/FormGridAccess.h);
// tests hold the grids in memory (tests/support/MemoryGrids.h).
#include <string>

// Columns of a parameter grid.
inline constexpr int AddrColumn = 0;
inline constexpr int NameColumn = 1;
inline constexpr int ValueColumn = 2;

// Cells by grid number (1 to 27), column (AddrColumn, NameColumn, ValueColumn) and row (0 the
// heading, 1 to 27 the parameters).
class GridAccess {
public:
    virtual ~GridAccess() = default;
    virtual std::string Cell(int grid, int col, int row) const = 0;
    virtual void SetCell(int grid, int col, int row, const std::string& text) = 0;

    std::string Value(int grid, int row) const { return Cell(grid, ValueColumn, row); }
    std::string Name(int grid, int row) const { return Cell(grid, NameColumn, row); }
    std::string Addr(int grid, int row) const { return Cell(grid, AddrColumn, row); }
    void SetValue(int grid, int row, const std::string& text) { SetCell(grid, ValueColumn, row, text); }
    void SetName(int grid, int row, const std::string& text) { SetCell(grid, NameColumn, row, text); }
    void SetAddr(int grid, int row, const std::string& text) { SetCell(grid, AddrColumn, row, text); }
};
