#pragma once
// The parameter grids held in memory, for tests of code that works on GridAccess. Header only and
// free of widgets, so tests that link only the rules library can use it.
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "calivo/common/GridAccess.h"

class MemoryGrids : public GridAccess {
public:
    // `unwritten`: what a cell never written reads, so a test can tell untouched cells apart.
    explicit MemoryGrids(std::string unwritten = std::string()) : unwritten_(std::move(unwritten)) {}

    std::string Cell(int grid, int col, int row) const override
    {
        const auto it = cells_.find({grid, col, row});
        return it == cells_.end() ? unwritten_ : it->second;
    }
    void SetCell(int grid, int col, int row, const std::string& text) override { cells_[{grid, col, row}] = text; }
    bool Written(int grid, int col, int row) const { return cells_.count({grid, col, row}) != 0; }

private:
    std::string unwritten_;
    std::map<std::tuple<int, int, int>, std::string> cells_;
};
