#pragma once

// The option catalogue: for every enumerated controller parameter the options a user may pick
// and how each one reads, plus the sensor and linear input limits the page validators check
// against. All nine tables are module-level and live for the whole program; the rest of the
// program indexes them directly by entry, field and slot. BuildOptionCatalogue fills them from
// built-in constants at every connect, which also undoes the in-place changes that the model
// set-up (counts) and the option-list fillers (texts) make between two connects.
//
// The tables are constant-initialised (constinit), so they are in their start state (count 0,
// empty texts, zero limits) before any other code runs, whatever the order of static
// initialisation.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int OptionSlotCount = 35;

// One enumerated parameter. An option list shows slots 0 to OptionCount - 1 and no others; the
// slot index is the value a choice commits (the grid editor maps the few entries whose printed
// number differs). A slot the builder leaves alone holds the empty text; a slot whose number
// the controller does not use holds a single blank so later options keep their place.
struct OptionEntry {
    std::int32_t OptionCount = 0;
    std::string Mnemonic;
    std::array<std::string, OptionSlotCount> Options;
};

// Limits of one input type. A field the builder does not set stays 0.
struct InputRangeRecord {
    double HighC = 0.0;
    double HighF = 0.0;
    double LowC = 0.0;
    double LowF = 0.0;
    double LinearLow = 0.0;
    double LinearHigh = 0.0;
};

// Families A and B (grids 1, 2, 4, 5).
extern constinit std::array<OptionEntry, 29> OptionTable1;
// Family C (grids 7 to 9).
extern constinit std::array<OptionEntry, 37> OptionTable2;
// Family D, model code 500 or less (entries 0 to 12 filled).
extern constinit std::array<OptionEntry, 15> OptionTable3;
// Family D, model code above 500 (entries 0 to 13 filled).
extern constinit std::array<OptionEntry, 15> OptionTable4;
// Family E (grids 16 to 19); entries 29 to 36 also serve the profile editor.
extern constinit std::array<OptionEntry, 37> OptionTable5;
// Family F (grids 22 to 27; entries 0 to 57 filled).
extern constinit std::array<OptionEntry, 60> OptionTable6;
// The ramp/soak program editor (entries 0 to 6 filled); no grid list uses it.
extern constinit std::array<OptionEntry, 31> OptionTable7;

// Sensor limits of families A and B, by INPT option number 0 to 10.
extern constinit std::array<InputRangeRecord, 11> InputRangeTable1;
// Input limits of family C, by IN1 option number (records 0 to 18 are read).
extern constinit std::array<InputRangeRecord, 27> InputRangeTable2;

// Runs the builders below in this order: tables 1 to 6 (the sixth also fills table 7), then
// the two input range tables.
void BuildOptionCatalogue();

void BuildOptionTable1();
void BuildOptionTable2();
void BuildOptionTable3();
void BuildOptionTable4();
void BuildOptionTable5();
void BuildOptionTable6();  // fills OptionTable6, then OptionTable7
void BuildInputRangeTable();
void BuildInputRangeTableLinear();

// Puts every table back into its program-start state: count 0, empty mnemonic and texts in
// every entry, every limit 0. For tests that need a fresh program.
void ResetOptionCatalogue();

// The index of the first entry among entries 0 to size - 1 whose mnemonic equals `mnemonic`
// exactly (byte for byte, case-sensitive), or -1. An empty mnemonic never matches: an entry
// that no builder filled is not a parameter, and a row without a name is not an option row.
int FindOptionEntry(const OptionEntry* table, int size, std::string_view mnemonic);

// The same over a whole table, or over its first `searched` entries where a caller looks at
// only part of it (a value outside 0..N is clamped).
template <std::size_t N>
int FindOptionEntry(const std::array<OptionEntry, N>& table, std::string_view mnemonic,
                    int searched = static_cast<int>(N)) {
    if (searched > static_cast<int>(N)) searched = static_cast<int>(N);
    return FindOptionEntry(table.data(), searched, mnemonic);
}
