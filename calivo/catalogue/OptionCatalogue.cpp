/*
 * Defines the nine catalogue tables, runs their builders in one fixed order, puts every table back
 * to its start state, and finds entries by mnemonic. FillOptionEntry writes only the slots it is
 * given texts for.
 */
#include "calivo/catalogue/OptionCatalogue.h"

#include "calivo/catalogue/OptionEntryFill.h"

#include <cassert>

constinit std::array<OptionEntry, 29> OptionTable1{};
constinit std::array<OptionEntry, 37> OptionTable2{};
constinit std::array<OptionEntry, 15> OptionTable3{};
constinit std::array<OptionEntry, 15> OptionTable4{};
constinit std::array<OptionEntry, 37> OptionTable5{};
constinit std::array<OptionEntry, 60> OptionTable6{};
constinit std::array<OptionEntry, 31> OptionTable7{};

constinit std::array<InputRangeRecord, 11> InputRangeTable1{};
constinit std::array<InputRangeRecord, 27> InputRangeTable2{};

void BuildOptionCatalogue() {
    BuildOptionTable1();
    BuildOptionTable2();
    BuildOptionTable3();
    BuildOptionTable4();
    BuildOptionTable5();
    BuildOptionTable6();
    BuildInputRangeTable();
    BuildInputRangeTableLinear();
}

namespace {

template <std::size_t N>
void ResetTable(std::array<OptionEntry, N>& table) {
    for (OptionEntry& entry : table) {
        entry.OptionCount = 0;
        entry.Mnemonic.clear();
        for (std::string& text : entry.Options) text.clear();
    }
}

template <std::size_t N>
void ResetTable(std::array<InputRangeRecord, N>& table) {
    // InputRangeRecord has only defaulted members, so filling with a default-constructed record
    // sets all six limits to 0.
    table.fill(InputRangeRecord{});
}

}  // namespace

void ResetOptionCatalogue() {
    ResetTable(OptionTable1);
    ResetTable(OptionTable2);
    ResetTable(OptionTable3);
    ResetTable(OptionTable4);
    ResetTable(OptionTable5);
    ResetTable(OptionTable6);
    ResetTable(OptionTable7);
    ResetTable(InputRangeTable1);
    ResetTable(InputRangeTable2);
}

int FindOptionEntry(const OptionEntry* table, int size, std::string_view mnemonic) {
    // A null table returns -1 before size is used; a size of 0 or less skips the loop and also
    // returns -1. For example, searching table 2 for IN2 returns 11.
    if (table == nullptr || mnemonic.empty()) return -1;
    for (int i = 0; i < size; ++i) {
        if (table[i].Mnemonic == mnemonic) return i;
    }
    return -1;
}

namespace catalogue_detail {

void FillOptionEntry(OptionEntry& entry, std::int32_t count, std::string_view mnemonic,
                     std::span<const std::string_view> texts) {
    // The assert only fires in debug builds; without it the second loop bound stops at 35 slots
    // and drops any further texts.
    assert(texts.size() <= entry.Options.size());
    // The count is stored as given and not checked against the number of texts; it alone decides
    // how many slots a list shows.
    entry.OptionCount = count;
    entry.Mnemonic.assign(mnemonic);
    for (std::size_t slot = 0; slot < texts.size() && slot < entry.Options.size(); ++slot) {
        entry.Options[slot].assign(texts[slot]);
    }
}

}  // namespace catalogue_detail
