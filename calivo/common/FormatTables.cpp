/*
 * Builds the scaling and format-code tables at compile time and answers lookups over the scaling
 * table. BuildScaleTable writes each selector's pairs at the offsets that SelectorArrays records,
 * and FindScalePair reaches pairs only through those offsets, so the two must change together.
 * BuildCodeTable turns per-code range lists into the code tables and checks them during constant
 * evaluation.
 */
#include "calivo/common/FormatTables.h"

#include <cstddef>
#include <initializer_list>

namespace {

// Indices 0 to 3 follow the DP setting: each low end is -19999 units of that decimal place and
// each high end is 65535 units above it (-19999 + 65535 = 45536). Index 4, the sensor input,
// repeats the one-decimal pair.
constexpr ScalePair SignedPairs[5] = {
    {-19999.0, 45536.0}, {-1999.9, 4553.6}, {-199.99, 455.36}, {-19.999, 45.536}, {-1999.9, 4553.6}};
// The same decimal layout, starting at 0.
constexpr ScalePair UnsignedPairs[5] = {
    {0.0, 65535.0}, {0.0, 6553.5}, {0.0, 655.35}, {0.0, 65.535}, {0.0, 6553.5}};
// Entry index 5, which only the six-pair slices of selectors 6 and 7 carry.
constexpr ScalePair SecondOneDecimalPair = {-1999.9, 4553.6};

struct SelectorArray {
    int Selector;
    int FirstPair;
    int PairCount;
};

// Must match the layout BuildScaleTable writes; e.g. selector 6 covers entries 20 to 25 and
// selector 7 entries 26 to 31.
constexpr SelectorArray SelectorArrays[] = {
    {1, 0, 5}, {2, 5, 5}, {4, 10, 5}, {5, 15, 5}, {6, 20, 6}, {7, 26, 6}};

constexpr std::array<ScalePair, 32> BuildScaleTable()
{
    std::array<ScalePair, 32> table{};
    // The five-pair lists leave offsets 25 and 31 free for the second one-decimal pair, which is
    // written after the loop.
    for (int i = 0; i < 5; ++i) {
        table[0 + i] = SignedPairs[i];
        table[5 + i] = UnsignedPairs[i];
        table[10 + i] = SignedPairs[i];
        table[15 + i] = UnsignedPairs[i];
        table[20 + i] = SignedPairs[i];
        table[26 + i] = SignedPairs[i];
    }
    table[25] = SecondOneDecimalPair;
    table[31] = SecondOneDecimalPair;
    return table;
}

// A code and the inclusive register (or record) range that carries it.
struct CodeRange {
    std::int32_t Code;
    int First;
    int Last;
};

// Builds a code table from the ranges, in constant evaluation: an index given twice, an index
// outside the table or an index left out stops the build, so the lists below are checked
// against the table size at compile time.
template <std::size_t N>
constexpr std::array<std::int32_t, N> BuildCodeTable(std::initializer_list<CodeRange> ranges)
{
    std::array<std::int32_t, N> table{};
    // Marks each written index. A second write to an index is a duplicate, and an index still
    // unmarked at the end is a gap that the zero-filled table would otherwise read as code 0.
    std::array<bool, N> set{};
    for (const CodeRange& range : ranges) {
        for (int i = range.First; i <= range.Last; ++i) {
            // A throw reached during constant evaluation makes the initializer non-constant, so
            // compilation fails.
            if (i < 0 || static_cast<std::size_t>(i) >= N || set[static_cast<std::size_t>(i)])
                throw "format code index out of range or given twice";
            set[static_cast<std::size_t>(i)] = true;
            table[static_cast<std::size_t>(i)] = range.Code;
        }
    }
    for (bool done : set)
        if (!done)
            throw "format code index left out";
    return table;
}

// Indexed by record; e.g. records 34 and 35 get code 9 from {9, 34, 35}, and record 3 alone has
// code 10.
constexpr std::array<std::int32_t, 150> CodesC = BuildCodeTable<150>({
    // code 0
    {0, 0, 0}, {0, 9, 9}, {0, 12, 12}, {0, 14, 14}, {0, 18, 18}, {0, 23, 33}, {0, 36, 38},
    {0, 43, 45}, {0, 48, 51}, {0, 54, 55}, {0, 58, 76}, {0, 78, 78}, {0, 92, 92}, {0, 94, 94},
    {0, 96, 96}, {0, 98, 98}, {0, 100, 100}, {0, 102, 102}, {0, 104, 104}, {0, 106, 106},
    {0, 108, 108}, {0, 110, 113}, {0, 115, 117}, {0, 121, 121}, {0, 125, 125}, {0, 127, 128},
    {0, 133, 133}, {0, 138, 138}, {0, 140, 140}, {0, 143, 144},
    // code 1
    {1, 2, 2}, {1, 8, 8}, {1, 13, 13}, {1, 15, 15}, {1, 19, 19}, {1, 52, 53}, {1, 56, 57},
    {1, 77, 77}, {1, 79, 80}, {1, 82, 91}, {1, 114, 114}, {1, 122, 122}, {1, 139, 139},
    {1, 142, 142},
    // code 2
    {2, 81, 81}, {2, 118, 119}, {2, 132, 132}, {2, 141, 141}, {2, 145, 145},
    // code 3
    {3, 126, 126},
    // code 4
    {4, 10, 10}, {4, 22, 22}, {4, 39, 40}, {4, 135, 135},
    // code 5
    {5, 46, 47}, {5, 136, 136},
    // code 6
    {6, 1, 1}, {6, 7, 7}, {6, 16, 16}, {6, 41, 42}, {6, 123, 124}, {6, 129, 130}, {6, 134, 134},
    {6, 146, 149},
    // code 7
    {7, 93, 93}, {7, 95, 95}, {7, 97, 97}, {7, 99, 99}, {7, 101, 101}, {7, 103, 103},
    {7, 105, 105}, {7, 107, 107}, {7, 109, 109},
    // code 8
    {8, 4, 4}, {8, 6, 6}, {8, 11, 11}, {8, 17, 17}, {8, 20, 21}, {8, 120, 120}, {8, 137, 137},
    // code 9
    {9, 34, 35},
    // codes 10 to 12
    {10, 3, 3}, {11, 5, 5}, {12, 131, 131},
});

// Indexed by register; no range carries code 6.
constexpr std::array<std::int32_t, 150> CodesE = BuildCodeTable<150>({
    // code 0
    {0, 19, 19}, {0, 31, 32}, {0, 34, 34}, {0, 40, 41}, {0, 50, 50}, {0, 65, 65}, {0, 69, 69},
    {0, 79, 79}, {0, 85, 85}, {0, 111, 111}, {0, 118, 123}, {0, 127, 127}, {0, 143, 149},
    // code 1
    {1, 3, 4}, {1, 25, 25}, {1, 28, 28}, {1, 36, 36}, {1, 56, 56}, {1, 78, 78}, {1, 86, 87},
    {1, 91, 91}, {1, 94, 94}, {1, 98, 99}, {1, 103, 106}, {1, 108, 110}, {1, 114, 114},
    {1, 117, 117}, {1, 132, 133}, {1, 135, 135}, {1, 139, 142},
    // code 2
    {2, 20, 24}, {2, 26, 27}, {2, 29, 30}, {2, 35, 35}, {2, 37, 39}, {2, 46, 47}, {2, 52, 53},
    {2, 61, 61}, {2, 64, 64}, {2, 68, 68},
    // code 3
    {3, 107, 107}, {3, 112, 113}, {3, 130, 131},
    // code 4
    {4, 0, 0}, {4, 5, 7}, {4, 12, 13}, {4, 16, 17}, {4, 48, 49}, {4, 54, 55}, {4, 88, 88},
    {4, 93, 93}, {4, 100, 102}, {4, 115, 116}, {4, 128, 129}, {4, 137, 137},
    // code 5
    {5, 2, 2}, {5, 82, 82}, {5, 84, 84}, {5, 97, 97}, {5, 136, 136}, {5, 138, 138},
    // code 7
    {7, 1, 1}, {7, 134, 134},
    // code 8
    {8, 8, 11}, {8, 14, 15}, {8, 18, 18}, {8, 33, 33}, {8, 42, 45}, {8, 51, 51}, {8, 57, 60},
    {8, 62, 63}, {8, 66, 67}, {8, 70, 77}, {8, 80, 81}, {8, 83, 83}, {8, 89, 90}, {8, 92, 92},
    {8, 95, 96},
    // code 9
    {9, 124, 126},
});

// Six entries longer than the C and E tables; no range carries code 3 or codes 6 to 9.
constexpr std::array<std::int32_t, 156> CodesF = BuildCodeTable<156>({
    // code 0
    {0, 8, 10}, {0, 15, 16}, {0, 18, 18}, {0, 20, 21}, {0, 26, 26}, {0, 28, 29}, {0, 32, 32},
    {0, 34, 35}, {0, 37, 37}, {0, 40, 42}, {0, 44, 44}, {0, 47, 49}, {0, 51, 51}, {0, 54, 56},
    {0, 58, 58}, {0, 63, 63}, {0, 69, 70}, {0, 72, 76}, {0, 91, 106}, {0, 109, 113},
    {0, 116, 116}, {0, 120, 120}, {0, 124, 124}, {0, 127, 127}, {0, 132, 133}, {0, 138, 139},
    {0, 141, 146}, {0, 152, 153},
    // code 1
    {1, 19, 19}, {1, 24, 25}, {1, 31, 31}, {1, 68, 68}, {1, 77, 80}, {1, 83, 90}, {1, 114, 115},
    {1, 117, 119}, {1, 121, 123},
    // code 2
    {2, 61, 62}, {2, 66, 67}, {2, 71, 71}, {2, 81, 82}, {2, 130, 131}, {2, 140, 140},
    {2, 147, 151}, {2, 155, 155},
    // code 4
    {4, 0, 6}, {4, 11, 14}, {4, 38, 39}, {4, 45, 46}, {4, 52, 53}, {4, 59, 60}, {4, 64, 65},
    {4, 107, 108}, {4, 125, 126}, {4, 128, 129}, {4, 134, 137}, {4, 154, 154},
    // code 5
    {5, 7, 7}, {5, 22, 22}, {5, 30, 30}, {5, 33, 33},
    // code 10
    {10, 17, 17}, {10, 23, 23}, {10, 27, 27}, {10, 36, 36}, {10, 43, 43}, {10, 50, 50},
    {10, 57, 57},
});

}  // namespace

// constinit forces constant initialisation, so code that runs during dynamic initialisation
// already sees the filled tables.
constinit const std::array<ScalePair, 32> ScaleTable = BuildScaleTable();

// Copies of the checked tables under the exported names, leaving the range lists private to this
// file.
constinit const std::array<std::int32_t, 150> FormatCodeTableC = CodesC;
constinit const std::array<std::int32_t, 150> FormatCodeTableE = CodesE;
constinit const std::array<std::int32_t, 156> FormatCodeTableF = CodesF;

// A linear search of the six selectors; any other value, 0 and 3 included, returns false.
bool IsScaleSelector(int selector)
{
    for (const SelectorArray& array : SelectorArrays)
        if (array.Selector == selector)
            return true;
    return false;
}

// Bounds-checks the index against the matching slice's own PairCount, not the table size. For
// example, (6, 5) yields entry 25; (1, 5) yields nullptr because selector 1 has five pairs; and
// (3, 0) yields nullptr because no slice matches.
const ScalePair* FindScalePair(int selector, int decimalIndex)
{
    for (const SelectorArray& array : SelectorArrays) {
        if (array.Selector != selector)
            continue;
        if (decimalIndex < 0 || decimalIndex >= array.PairCount)
            return nullptr;
        return &ScaleTable[static_cast<std::size_t>(array.FirstPair + decimalIndex)];
    }
    return nullptr;
}
