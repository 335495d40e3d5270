#pragma once
// What the tests of the file commands share: a reader of parameter files that owes nothing to
// the program's record type, and the main window's grids as plain data.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "calivo/Unit1.h"

// The bytes of a file.
inline std::vector<unsigned char> FileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One record of a parameter file read straight from its bytes: the name at offset 4 (9 bytes),
// the value as the little-endian double at offset 16.
struct RawRecord {
    std::string Name;
    double Value = 0;
};

inline RawRecord RawRecordAt(const std::vector<unsigned char>& bytes, std::size_t record)
{
    RawRecord r;
    const std::size_t base = record * 72;
    if (base + 72 > bytes.size()) return r;
    const char* name = reinterpret_cast<const char*>(bytes.data() + base + 4);
    r.Name.assign(name, strnlen(name, 9));
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[base + 16 + static_cast<std::size_t>(i)];
    std::memcpy(&r.Value, &bits, sizeof r.Value);
    return r;
}

// Every VALUE cell of rows 1-27 of the grids first..last.
inline std::vector<std::string> ValueCells(int first, int last)
{
    std::vector<std::string> out;
    for (int g = first; g <= last; ++g)
        for (int r = 1; r <= 27; ++r) out.push_back(Form1->Grid(g)->Cells[2][r]);
    return out;
}

inline std::vector<int> VisibleGrids()
{
    std::vector<int> out;
    for (int g = 1; g <= 27; ++g)
        if (Form1->Grid(g)->Visible) out.push_back(g);
    return out;
}
