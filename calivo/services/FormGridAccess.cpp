/*
 * Reads and writes the text of the main window's grid cells, picked by grid number.
 */
#include "calivo/services/FormGridAccess.h"

#include "calivo/Unit1.h"

std::string FormGridAccess::Cell(int grid, int col, int row) const
{
    return std::string(Form1->Grid(grid)->Cells[col][row]);
}

void FormGridAccess::SetCell(int grid, int col, int row, const std::string& text)
{
    // Cells is indexed column first, then row.
    Form1->Grid(grid)->Cells[col][row] = text;
}
