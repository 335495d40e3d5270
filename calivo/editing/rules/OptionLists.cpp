#include "calivo/editing/rules/OptionLists.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>

#include "calivo/catalogue/OptionCatalogue.h"

namespace {

const std::string Blank = " ";

// The entries of one table that a grid searches.
struct Searched {
    std::span<const OptionEntry> Entries;
};

template <std::size_t N>
Searched First(const std::array<OptionEntry, N>& table, std::size_t count)
{
    return {std::span<const OptionEntry>(table.data(), std::min(count, N))};
}

const OptionEntry* Find(Searched searched, std::string_view name)
{
    const int i = FindOptionEntry(searched.Entries.data(), static_cast<int>(searched.Entries.size()), name);
    return i < 0 ? nullptr : &searched.Entries[static_cast<std::size_t>(i)];
}

// Slots 0 to OptionCount - 1 of the entry (a count outside 0..35 is held to it).
OptionList ListOf(const OptionEntry& entry)
{
    const int count = std::clamp(entry.OptionCount, 0, OptionSlotCount);
    return OptionList(entry.Options.begin(), entry.Options.begin() + count);
}

void BlankSlots(OptionList& list, std::initializer_list<int> slots, const std::string& text = Blank)
{
    for (int s : slots)
        if (s >= 0 && static_cast<std::size_t>(s) < list.size()) list[static_cast<std::size_t>(s)] = text;
}

// Family F withholds a middle option with its number and one blank ("16 "), so the number still
// shows where the option would be.
void BlankNumbered(OptionList& list, std::initializer_list<int> slots)
{
    for (int s : slots)
        if (s >= 0 && static_cast<std::size_t>(s) < list.size())
            list[static_cast<std::size_t>(s)] = std::to_string(s) + " ";
}

void KeepFirst(OptionList& list, std::size_t count)
{
    if (list.size() > count) list.resize(count);
}

bool In(int value, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), value) != set.end(); }

bool IsSelection(std::string_view name)
{
    return name.size() == 4 && name.substr(0, 3) == "SEL" && name[3] >= '1' && name[3] <= '8';
}

// The option number and word of an option text, blanks between them collapsed to one.
std::string Collapsed(std::string_view text)
{
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// An option text in the list's usual layout: the number, two blanks, the word.
std::string ListLayout(std::string_view text)
{
    const std::string c = Collapsed(text);
    const auto space = c.find(' ');
    return space == std::string::npos ? c : c.substr(0, space) + "  " + c.substr(space + 1);
}

// ---- families A to E ---------------------------------------------------------------------

std::optional<OptionList> FamilyAB(int grid, int row, const GridAccess& grids)
{
    const std::string name = grids.Name(grid, row);
    const OptionEntry* entry = Find(First(OptionTable1, 29), name);
    if (!entry) return std::nullopt;
    // Output failure transfer is a percentage typed in, unless the output it belongs to is an
    // on/off output: then it is a choice of OFF or ON.
    if (name == "O1FT" && (grid == 1 || grid == 4) && grids.Value(grid, 15) != "0") return std::nullopt;
    if (name == "O2FT" && (grid == 2 || grid == 5) && grids.Value(grid == 2 ? 1 : 4, 26) == "8") return std::nullopt;
    OptionList list = ListOf(*entry);
    if (grid == 1 && name == "OUT2") BlankSlots(list, {1, 4, 5});
    if (grid == 5 && IsSelection(name)) BlankSlots(list, {18});
    return list;
}

std::optional<OptionList> FamilyC(int grid, int row, const GridAccess& grids, int modelCode)
{
    const std::string name = grids.Name(grid, row);
    const OptionEntry* entry = Find(First(OptionTable2, grid == 9 ? 37 : 36), name);
    if (!entry) return std::nullopt;
    OptionList list = ListOf(*entry);
    if (grid != 8) return list;
    if (name == "DATA") BlankSlots(list, {0});
    if (name == "OUT2" && modelCode > 300) BlankSlots(list, {2});
    if (name == "IN2") {
        if (modelCode > 100) {
            BlankSlots(list, {8});
        } else {
            // The current inputs are not fitted below model 100; the ninth line offers the
            // event input, option 20, which the cell editor maps to and from that line.
            BlankSlots(list, {2, 3});
            if (list.size() > 8) list[8] = ListLayout(list[8]);
        }
    }
    return list;
}

std::optional<OptionList> FamilyD(int grid, int row, const GridAccess& grids, int modelCode)
{
    const std::string name = grids.Name(grid, row);
    const bool high = modelCode > 500;
    const Searched searched = high ? First(OptionTable4, grid == 14 ? 14 : 13) : First(OptionTable3, 13);
    const OptionEntry* entry = Find(searched, name);
    if (!entry) return std::nullopt;
    return ListOf(*entry);
}

std::optional<OptionList> FamilyE(int grid, int row, const GridAccess& grids)
{
    const OptionEntry* entry = Find(First(OptionTable5, 37), grids.Name(grid, row));
    if (!entry) return std::nullopt;
    return ListOf(*entry);
}

// ---- family F ----------------------------------------------------------------------------

// The catalogue entry of a grid 25 "OFS1" to "OFS3" row for the model's family number.
std::string OffsetSlotEntry(std::string_view name, int family)
{
    if (name == "OFS1") {
        if (In(family, {42, 44, 62, 72, 73, 82, 83, 84, 85})) return "OFS1-Tervin";
        if (In(family, {22, 23})) return "OFS1-Zendra";
    } else if (name == "OFS2") {
        if (In(family, {42, 44, 72, 73, 82, 83, 84, 85})) return "OFS2-Ulmora";
        if (family == 62) return "OFS2-Tervin";
        if (family == 22) return "OFS2-Zendra";
        if (family == 23) return "OFS2-Abrune";
    } else if (name == "OFS3") {
        if (In(family, {42, 44, 82, 83, 84, 85})) return "OFS3-Ulmora";
        if (In(family, {72, 73})) return "OFS3-Yarbel";
        if (family == 62) return "OFS3-Tervin";
    }
    return {};
}

// The models without profiles, event inputs or the third and fourth alarms withhold those options.
constexpr std::initializer_list<int> WithoutProfileAlarms = {22, 23, 42, 62, 72, 82, 83};

void ApplyFamilyFChanges(OptionList& list, int grid, std::string_view name, int family)
{
    if (grid == 22 && name == "DISP" && !In(family, {44, 73, 84, 85})) {
        if (!list.empty()) list.pop_back();
    } else if ((grid == 23 && (name == "A1FN" || name == "A2FN" || name == "A3FN")) ||
               (grid == 24 && name == "A4FN")) {
        if (In(family, WithoutProfileAlarms)) list.resize(list.size() >= 2 ? list.size() - 2 : 0);
    } else if (grid == 25 && IsSelection(name)) {
        if (In(family, {22, 23})) BlankNumbered(list, {2, 16, 17, 18, 19, 20, 21, 32, 33});
        else if (family == 62) BlankNumbered(list, {2, 19, 20, 21, 33});
    } else if (grid == 27 && (name == "E1FN" || name == "E2FN")) {
        if (In(family, {22, 23})) BlankNumbered(list, {4, 5});
        else if (family == 62) BlankNumbered(list, {5});
    } else if (grid == 27 && (name == "E3FN" || name == "E4FN")) {
        if (family == 42) KeepFirst(list, 14);
        else if (In(family, {82, 83})) KeepFirst(list, name == "E3FN" ? 15 : 14);
    }
}

}  // namespace

bool IsFamilyFNumber(int number) { return In(number, {22, 23, 42, 44, 62, 72, 73, 82, 83, 84, 85}); }

bool SameOptionText(std::string_view a, std::string_view b) { return Collapsed(a) == Collapsed(b); }

std::optional<OptionList> OptionListForRow(int grid, int row, const GridAccess& grids, int modelCode)
{
    if (row < 1 || row > 27) return std::nullopt;
    switch (grid) {
    case 1: case 2: case 4: case 5: return FamilyAB(grid, row, grids);
    case 7: case 8: case 9: return FamilyC(grid, row, grids, modelCode);
    case 13: case 14: return FamilyD(grid, row, grids, modelCode);
    case 16: case 17: case 18: case 19: return FamilyE(grid, row, grids);
    default: return std::nullopt;
    }
}

std::optional<OptionList> FamilyFOptionList(int grid, int row, const GridAccess& grids, int familyNumber)
{
    if (!IsFamilyFNumber(familyNumber) || grid < 22 || grid > 27 || row < 1 || row > 27) return std::nullopt;
    std::string name = grids.Name(grid, row);
    std::string lookUp = name;
    if (grid == 25 && (name == "OFS1" || name == "OFS2" || name == "OFS3")) {
        lookUp = OffsetSlotEntry(name, familyNumber);
        if (lookUp.empty()) return std::nullopt;
        // The slot entries sit beyond the names a grid row can carry; look them up by their own name.
        const OptionEntry* slot = Find(First(OptionTable6, 58), lookUp);
        if (!slot) return std::nullopt;
        return ListOf(*slot);
    }
    const OptionEntry* entry = Find(First(OptionTable6, grid == 27 ? 58 : 56), lookUp);
    if (!entry) return std::nullopt;
    // O1FT is a choice of OFF or ON only for an on/off output (proportional band 0); otherwise it
    // is the output percentage typed in.
    if (grid == 22 && name == "O1FT" && grids.Value(22, 18) != "0") return std::nullopt;
    OptionList list = ListOf(*entry);
    ApplyFamilyFChanges(list, grid, name, familyNumber);
    return list;
}
