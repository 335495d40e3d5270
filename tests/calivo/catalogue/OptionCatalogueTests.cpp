// The option catalogue: every entry's mnemonic and counts, the form of every option text, the
// lookup by mnemonic, the program-start state and the rebuild that undoes in-place changes.

#include "calivo/catalogue/OptionCatalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// What each table must hold after a build. Stored is the number of texts in slots 0 upward;
// it exceeds Count where the controller's list is longer than what is offered by default.

struct ExpectedEntry {
    // Empty for entries no builder fills.
    const char* Mnemonic;
    // The OptionCount expected after a build, i.e. the number of options offered.
    int Count;
    // How many slots from 0 upward must hold text; every slot at and above it must be empty.
    int Stored;
};

// Marks an entry no builder touches: no mnemonic, count 0, no text. The build-marks test checks
// that such entries keep whatever they held.
constexpr ExpectedEntry Unfilled{"", 0, 0};

// Indexed like the live table: ExpectedTable1[13] describes OptionTable1[13], which is "COMM".
const std::vector<ExpectedEntry> ExpectedTable1 = {
    {"LOCK", 4, 4},   {"INPT", 18, 18}, {"UNIT", 3, 3},  {"DP", 4, 4},     {"FILT", 10, 10},
    {"OUT1", 2, 2},   {"O1TY", 9, 9},   {"RAMP", 3, 3},  {"OUT2", 9, 9},   {"O2TY", 9, 9},
    {"ALFN", 8, 8},   {"ALMD", 5, 5},   {"ALFT", 2, 2},  {"COMM", 7, 7},   {"BAUD", 7, 7},
    {"DATA", 2, 2},   {"PARI", 3, 3},   {"STOP", 2, 2},  {"SEL1", 19, 19}, {"SEL2", 19, 19},
    {"SEL3", 19, 19}, {"SEL4", 19, 19}, {"SEL5", 19, 19}, {"SEL6", 19, 19}, {"SEL7", 19, 19},
    {"SEL8", 19, 19}, {"DISP", 2, 2},   {"O1FT", 2, 2},  {"O2FT", 2, 2}};

const std::vector<ExpectedEntry> ExpectedTable2 = {
    {"FUNC", 2, 2},   {"COMM", 9, 9},   {"PROT", 1, 1},   {"BAUD", 10, 10}, {"DATA", 2, 2},
    {"PARI", 3, 3},   {"STOP", 2, 2},   {"AOFN", 8, 8},   {"IN1", 18, 18},  {"IN1U", 3, 3},
    {"DP1", 4, 4},    {"IN2", 9, 9},    {"IN2U", 3, 3},   {"DP2", 4, 4},    {"DISF", 2, 2},
    {"EIFN", 11, 11}, {"OUT1", 2, 2},   {"O1TY", 9, 9},   {"OUT2", 4, 4},   {"O2TY", 9, 9},
    {"A1FN", 16, 16}, {"A1MD", 4, 4},   {"A1FT", 2, 2},   {"A2FN", 16, 16}, {"A2MD", 4, 4},
    {"A2FT", 2, 2},   {"SELF", 2, 2},   {"SLEP", 2, 2},   {"PVMD", 4, 4},   {"SP2F", 2, 2},
    {"FILT", 10, 10}, {"SPMD", 6, 6},   {"SEL1", 19, 19}, {"SEL2", 19, 19}, {"SEL3", 19, 19},
    {"SEL4", 19, 19}, {"SEL5", 19, 19}};

const std::vector<ExpectedEntry> ExpectedTable3 = {
    {"INPT", 20, 20}, {"UNIT", 3, 3}, {"RESO", 4, 4},  {"FILT", 10, 10}, {"OUT1", 5, 5},
    {"OUT2", 6, 6},   {"BAUD", 10, 10}, {"PARI", 3, 3}, {"AL.FN", 8, 8},  {"AL.MD", 2, 2},
    {"AL.FT", 2, 2},  {"EIFN", 3, 3}, {"DISP", 3, 3},  Unfilled,         Unfilled};

const std::vector<ExpectedEntry> ExpectedTable4 = {
    {"INPT", 20, 20}, {"UNIT", 3, 3}, {"RESO", 4, 4},  {"FILT", 10, 10}, {"OUT1", 5, 5},
    {"OUT2", 4, 4},   {"BAUD", 10, 10}, {"PARI", 3, 3}, {"AL.FN", 8, 8},  {"AL.MD", 2, 2},
    {"AL.FT", 2, 2},  {"EIFN", 3, 3}, {"COMM", 7, 7},  {"AOFN", 3, 3},   Unfilled};

const std::vector<ExpectedEntry> ExpectedTable5 = {
    {"INPT", 20, 20}, {"UNIT", 3, 3},   {"DP", 4, 4},     {"MODE", 7, 7},   {"FILT", 10, 10},
    {"EIFN", 9, 9},   {"OUT1", 7, 7},   {"OUT2", 7, 7},   {"OUT3", 5, 5},   {"O3FT", 2, 2},
    {"OUT4", 7, 7},   {"O4FT", 2, 2},   {"OUT5", 5, 5},   {"BAUD", 7, 7},   {"PARI", 3, 3},
    {"ALF1", 8, 8},   {"A1MD", 4, 4},   {"ALF2", 8, 8},   {"A2MD", 4, 4},   {"ALF3", 8, 8},
    {"A3MD", 4, 4},   {"SEL1", 21, 21}, {"SEL2", 21, 21}, {"SEL3", 21, 21}, {"SEL4", 21, 21},
    {"SEL5", 21, 21}, {"SEL6", 21, 21}, {"SEL7", 21, 21}, {"SEL8", 21, 21}, {"STAR", 3, 3},
    {"END", 3, 3},    {"PFR", 4, 4},    {"RMPU", 4, 4},   {"DLLU", 2, 2},   {"SGTY", 4, 4},
    {"P2EV", 16, 16}, {"HBTY", 4, 4}};

// The SEL rows store 35 texts but offer 34, so slot 34 holds a text beyond the count.
const std::vector<ExpectedEntry> ExpectedTable6 = {
    {"INPT", 21, 21},        {"UNIT", 3, 3},          {"DP", 4, 4},
    {"FILT", 10, 10},        {"DISP", 5, 5},          {"OUT1", 2, 2},
    {"O1TY", 7, 7},          {"O1FT", 2, 2},          {"RAMP", 3, 3},
    {"OUT2", 4, 4},          {"O2TY", 7, 7},          {"A1FN", 15, 15},
    {"A1MD", 6, 6},          {"A1FT", 2, 2},          {"A2OT", 2, 2},
    {"A2FN", 17, 17},        {"A2MD", 6, 6},          {"A2FT", 2, 2},
    {"A3OT", 2, 2},          {"A3FN", 17, 17},        {"A3MD", 6, 6},
    {"A3FT", 2, 2},          {"A4OT", 2, 2},          {"A4FN", 15, 15},
    {"A4MD", 6, 6},          {"A4FT", 2, 2},          {"SEL1", 34, 35},
    {"SEL2", 34, 35},        {"SEL3", 34, 35},        {"SEL4", 34, 35},
    {"SEL5", 34, 35},        {"SEL6", 34, 35},        {"SEL7", 34, 35},
    {"SEL8", 34, 35},        {"OFS1-Tervin", 3, 3},   {"OFS1-Zendra", 9, 9},
    {"OFS2-Ulmora", 3, 3},   {"OFS2-Tervin", 4, 4},   {"OFS2-Zendra", 7, 7},
    {"OFS2-Abrune", 9, 9},   {"OFS3-Ulmora", 11, 11}, {"OFS3-Yarbel", 7, 7},
    {"OFS3-Tervin", 7, 7},   {"RETY", 2, 2},          {"BAUD", 9, 9},
    {"DATA", 2, 2},          {"PARI", 3, 3},          {"STOP", 2, 2},
    {"HBEN", 2, 2},          {"HSEN", 2, 2},          {"RMSP", 6, 6},
    {"FILE", 3, 3},          {"E1FN", 15, 15},        {"E2FN", 15, 15},
    {"E3FN", 20, 20},        {"E4FN", 20, 20},        {"E5FN", 14, 14},
    {"E6FN", 14, 14},        Unfilled,                Unfilled};

// Table 7 has 31 entries, of which only the first seven are filled. resize pads the rest with
// Unfilled so the sizes match.
std::vector<ExpectedEntry> ExpectedTable7() {
    std::vector<ExpectedEntry> rows = {{"PROF", 8, 8}, {"RUN", 5, 5}, {"RMPU", 2, 2},
                                       {"STAR", 2, 2}, {"END", 1, 1}, {"PFR", 2, 3},
                                       {"STEP", 31, 32}};
    rows.resize(31, Unfilled);
    return rows;
}

// Entries is a span over the live table, so writes made through it change the catalogue itself.
// The build-marks test relies on this.
struct TableView {
    int Number;
    std::span<OptionEntry> Entries;
    std::vector<ExpectedEntry> Expected;
};

// Built anew on each call; table numbers here match the keys used in IrregularTexts.
std::vector<TableView> AllTables() {
    return {{1, OptionTable1, ExpectedTable1}, {2, OptionTable2, ExpectedTable2},
            {3, OptionTable3, ExpectedTable3}, {4, OptionTable4, ExpectedTable4},
            {5, OptionTable5, ExpectedTable5}, {6, OptionTable6, ExpectedTable6},
            {7, OptionTable7, ExpectedTable7()}};
}

// ---------------------------------------------------------------------------------------------
// The texts that are not "<slot>  <word>" (one word, no blank in it). Every other filled slot
// must follow that form, which catches slips in numbers and blanks without a second copy of
// the lists.

using SlotKey = std::tuple<int, int, int>;  // table, entry, slot

// Keys are (table number 1-7, zero-based entry index, slot). Any filled slot not listed here must
// pass IsRegularText.
std::map<SlotKey, std::string> IrregularTexts() {
    std::map<SlotKey, std::string> texts = {
        // Families A and B.
        {{1, 4, 5}, "5   5"},
        {{1, 5, 0}, "0 REVR"},
        {{1, 5, 1}, "1 DIRT"},
        // Family C: the ninth IN2 line stands for the value 20.
        {{2, 11, 8}, "20 EIFN"},
        // Family D, both tables.
        {{3, 3, 5}, "5   5"},
        {{4, 3, 5}, "5   5"},
        // Family E.
        {{5, 6, 0}, "0  NONE "},
        {{5, 12, 1}, "1 COMM"},
        {{5, 32, 2}, "2  1 MIN"},
        {{5, 32, 3}, "3  1 HR"},
        // Family F: number with no word.
        {{6, 54, 14}, "14  "},
        {{6, 55, 14}, "14  "},
    };
    // In tables 3 and 4, OUT1 slots 0-1 and AL.FN slots 0-5 each hold a single blank.
    for (int table : {3, 4}) {
        for (int slot : {0, 1}) texts[{table, 4, slot}] = " ";  // OUT1
        for (int slot = 0; slot <= 5; ++slot) texts[{table, 8, slot}] = " ";  // AL.FN
    }
    // Family F alarm functions: one blank from number 10 up; A1FN and A4FN skip 10 and 11, so
    // their slots 10 to 14 carry the numbers 12 to 16.
    const char* events[] = {"10 E1.C.O", "11 E2.C.O"};
    const char* ranges[] = {"12 RG.HI", "13 RG.LO", "14 RG.HL", "15 PF.HB", "16 PF.ED"};
    // In table 6, entries 11 and 23 are A1FN and A4FN (no event items); entries 15 and 19 are A2FN
    // and A3FN.
    for (int entry : {11, 23}) {
        for (int i = 0; i < 5; ++i) texts[{6, entry, 10 + i}] = ranges[i];
    }
    for (int entry : {15, 19}) {
        for (int i = 0; i < 2; ++i) texts[{6, entry, 10 + i}] = events[i];
        for (int i = 0; i < 5; ++i) texts[{6, entry, 12 + i}] = ranges[i];
    }
    // Program steps carry no number: slot 2(n-1) is "n.RP", the next "n.SK".
    for (int slot = 0; slot < 32; ++slot) {
        // slot 0 gives "1.RP", slot 1 "1.SK", slot 31 "16.SK".
        texts[{7, 6, slot}] = std::to_string(slot / 2 + 1) + (slot % 2 == 0 ? ".RP" : ".SK");
    }
    return texts;
}

// The text must be the slot number, exactly two blanks, then a non-empty word with no blank. For
// slot 3, "3  ALM" passes; "3   5" fails because the word starts with a blank, and "14  " fails
// because the word is empty.
bool IsRegularText(const std::string& text, int slot) {
    const std::string head = std::to_string(slot) + "  ";
    // rfind from position 0 only matches at the start, so this is a prefix test.
    if (text.rfind(head, 0) != 0) return false;
    const std::string word = text.substr(head.size());
    return !word.empty() && word.find(' ') == std::string::npos;
}

// ---------------------------------------------------------------------------------------------
// Program start: captured during static initialisation, before any test can build.

std::string DescribeFirstNonStartValue() {
    // Returns where the first value differing from the start state is found, or an empty string.
    // Option tables are scanned first, then both input range tables.
    for (const TableView& table : AllTables()) {
        for (std::size_t e = 0; e < table.Entries.size(); ++e) {
            const OptionEntry& entry = table.Entries[e];
            const std::string where =
                "table " + std::to_string(table.Number) + " entry " + std::to_string(e);
            // Within an entry the count is checked before the mnemonic, and the mnemonic before
            // the texts; the message names the first that differs.
            if (entry.OptionCount != 0) return where + ": count";
            if (!entry.Mnemonic.empty()) return where + ": mnemonic";
            for (const std::string& text : entry.Options) {
                if (!text.empty()) return where + ": text";
            }
        }
    }
    auto zero = [](const InputRangeRecord& r) {
        return r.HighC == 0 && r.HighF == 0 && r.LowC == 0 && r.LowF == 0 && r.LinearLow == 0 &&
               r.LinearHigh == 0;
    };
    for (std::size_t i = 0; i < InputRangeTable1.size(); ++i) {
        if (!zero(InputRangeTable1[i])) return "input range table 1 record " + std::to_string(i);
    }
    for (std::size_t i = 0; i < InputRangeTable2.size(); ++i) {
        if (!zero(InputRangeTable2[i])) return "input range table 2 record " + std::to_string(i);
    }
    return {};
}

// Kept as it was at start-up; later builds and resets do not change it.
const std::string NonStartValueAtProgramStart = DescribeFirstNonStartValue();

class BuiltCatalogue : public ::testing::Test {
protected:
    // Every test here starts from a fresh build. The reset in TearDown leaves the start state for
    // tests outside this fixture.
    void SetUp() override {
        ResetOptionCatalogue();
        BuildOptionCatalogue();
    }
    void TearDown() override { ResetOptionCatalogue(); }
};

// ---------------------------------------------------------------------------------------------

TEST(OptionCatalogueStart, EveryTableIsEmptyBeforeTheFirstBuild) {
    // Checks the start-up snapshot. The lookups below, by contrast, see the tables as they are
    // now.
    EXPECT_EQ(NonStartValueAtProgramStart, "");
    // Before a build no named row finds an entry.
    EXPECT_EQ(FindOptionEntry(OptionTable1, "LOCK"), -1);
    EXPECT_EQ(FindOptionEntry(OptionTable6, "OFS1-Tervin"), -1);
}

TEST(OptionCatalogueStart, ResetReturnsABuiltCatalogueToTheStartState) {
    BuildOptionCatalogue();
    ASSERT_NE(DescribeFirstNonStartValue(), "");
    ResetOptionCatalogue();
    EXPECT_EQ(DescribeFirstNonStartValue(), "");
}

TEST_F(BuiltCatalogue, EveryEntryHasItsMnemonicCountAndStoredTexts) {
    for (const TableView& table : AllTables()) {
        // ASSERT because Expected is indexed by the live entry index below and must be at least as
        // long.
        ASSERT_EQ(table.Entries.size(), table.Expected.size()) << "table " << table.Number;
        for (std::size_t e = 0; e < table.Entries.size(); ++e) {
            SCOPED_TRACE("table " + std::to_string(table.Number) + " entry " + std::to_string(e));
            const OptionEntry& entry = table.Entries[e];
            const ExpectedEntry& want = table.Expected[e];
            EXPECT_EQ(entry.Mnemonic, want.Mnemonic);
            EXPECT_EQ(entry.OptionCount, want.Count);
            // Slots below Stored must be non-empty; all others must be exactly empty.
            for (int slot = 0; slot < OptionSlotCount; ++slot) {
                if (slot < want.Stored) {
                    EXPECT_FALSE(entry.Options[slot].empty()) << "slot " << slot;
                } else {
                    EXPECT_EQ(entry.Options[slot], "") << "slot " << slot;
                }
            }
        }
    }
}

TEST_F(BuiltCatalogue, EveryTextIsItsSlotNumberTwoBlanksAndAWordUnlessListedAsIrregular) {
    const auto irregular = IrregularTexts();
    // Counts hits of listed irregular texts, so an entry listed for a slot that is actually empty
    // shows up as a count mismatch.
    std::size_t irregularSeen = 0;
    for (const TableView& table : AllTables()) {
        for (std::size_t e = 0; e < table.Entries.size(); ++e) {
            const OptionEntry& entry = table.Entries[e];
            for (int slot = 0; slot < OptionSlotCount; ++slot) {
                const std::string& text = entry.Options[slot];
                // Empty slots are skipped here; the previous test already checks which slots must
                // be empty.
                if (text.empty()) continue;
                const auto it = irregular.find({table.Number, static_cast<int>(e), slot});
                if (it != irregular.end()) {
                    ++irregularSeen;
                    EXPECT_EQ(text, it->second)
                        << "table " << table.Number << " " << entry.Mnemonic << " slot " << slot;
                } else {
                    EXPECT_TRUE(IsRegularText(text, slot))
                        << "table " << table.Number << " " << entry.Mnemonic << " slot " << slot
                        << ": \"" << text << "\"";
                }
            }
        }
    }
    // Every listed irregular text is actually stored (none sits in an empty slot).
    EXPECT_EQ(irregularSeen, irregular.size());
}

TEST_F(BuiltCatalogue, LetterOAndDigitZeroFiltersDifferByTable) {
    // Families A, D and E store the letter O in FILT slot 0, while tables 2 and 6 store the digit
    // zero.
    EXPECT_EQ(OptionTable1[4].Options[0], "0  O");
    EXPECT_EQ(OptionTable3[3].Options[0], "0  O");
    EXPECT_EQ(OptionTable4[3].Options[0], "0  O");
    EXPECT_EQ(OptionTable5[4].Options[0], "0  O");
    EXPECT_EQ(OptionTable2[30].Options[0], "0  0");
    EXPECT_EQ(OptionTable6[3].Options[0], "0  0");
    // Family E's slot 5 is the regular form, unlike families A, B and D.
    EXPECT_EQ(OptionTable5[4].Options[5], "5  5");
}

TEST_F(BuiltCatalogue, SpotChecksOfTextsThatUsersAndOtherCodeRelyOn) {
    struct Case {
        std::span<OptionEntry> Table;
        int Entry;
        int Slot;
        const char* Text;
    };
    const Case cases[] = {
        {OptionTable1, 8, 1, "1  TIMR"},  {OptionTable1, 8, 4, "4  DBHI"},
        {OptionTable1, 8, 5, "5  DBLO"},  {OptionTable1, 18, 18, "18  ALHY"},
        {OptionTable1, 25, 18, "18  ALHY"}, {OptionTable1, 27, 0, "0  OFF"},
        {OptionTable1, 28, 0, "0  ON"},   {OptionTable1, 12, 1, "1  OFF"},
        {OptionTable2, 4, 0, "0  XXXX"},  {OptionTable2, 11, 2, "2  4-20"},
        {OptionTable2, 11, 3, "3  0-20"}, {OptionTable2, 18, 2, "2  AL2"},
        {OptionTable2, 2, 0, "0  RTU"},   {OptionTable2, 19, 8, "8  0-10V"},
        {OptionTable3, 5, 3, "3  ALM"},   {OptionTable4, 5, 2, "2  ALM"},
        {OptionTable3, 5, 5, "5  EIFN"},  {OptionTable3, 8, 6, "6  PV.H.R"},
        {OptionTable5, 29, 2, "2  STSP"}, {OptionTable5, 32, 3, "3  1 HR"},
        {OptionTable5, 20, 2, "2  HOLD"}, {OptionTable5, 28, 20, "20  MAEO"},
        {OptionTable6, 11, 10, "12 RG.HI"}, {OptionTable6, 26, 34, "34  UNIT"},
        {OptionTable6, 33, 33, "33  A4DL"}, {OptionTable6, 34, 2, "2  S16b"},
        {OptionTable6, 40, 5, "5  0-10"}, {OptionTable6, 41, 5, "5  0-10V"},
        {OptionTable6, 42, 5, "5  0-10V"}, {OptionTable6, 53, 1, "1  SP3"},
        {OptionTable6, 55, 1, "1  SP5"},  {OptionTable6, 56, 1, "1  SP6"},
        {OptionTable6, 57, 1, "1  SP7"},  {OptionTable6, 57, 13, "13  F.TRA"},
        {OptionTable6, 55, 19, "19  STOP"}, {OptionTable6, 44, 8, "8  115K"},
        {OptionTable7, 0, 5, "5  1316"},  {OptionTable7, 1, 4, "4  SToP"},
        {OptionTable7, 5, 2, "2  SP1"},   {OptionTable7, 6, 31, "16.SK"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Table[c.Entry].Options[c.Slot], c.Text)
            << c.Table[c.Entry].Mnemonic << " slot " << c.Slot;
    }
}

TEST_F(BuiltCatalogue, EventPatternTextsShowTheSlotInBaseTwo) {
    const OptionEntry& p2ev = OptionTable5[35];
    for (int value = 0; value < 16; ++value) {
        std::string bits;
        // Four bits, most significant first: value 5 gives "0101", so slot 5 must read "5  0101".
        for (int bit = 3; bit >= 0; --bit) bits += ((value >> bit) & 1) ? '1' : '0';
        EXPECT_EQ(p2ev.Options[value], std::to_string(value) + "  " + bits);
    }
}

TEST_F(BuiltCatalogue, RepeatedListsAreEqualButSeparateCopies) {
    // Same texts where the lists are shared ...
    EXPECT_EQ(OptionTable1[9].Options, OptionTable1[6].Options);    // O2TY, O1TY
    EXPECT_EQ(OptionTable2[23].Options, OptionTable2[20].Options);  // A2FN, A1FN
    EXPECT_EQ(OptionTable5[19].Options, OptionTable5[15].Options);  // ALF3, ALF1
    EXPECT_EQ(OptionTable6[23].Options, OptionTable6[11].Options);  // A4FN, A1FN
    EXPECT_EQ(OptionTable6[19].Options, OptionTable6[15].Options);  // A3FN, A2FN
    for (int e = 27; e <= 33; ++e) EXPECT_EQ(OptionTable6[e].Options, OptionTable6[26].Options);
    // ... but a filler that blanks a slot of one entry leaves the others alone.
    OptionTable1[18].Options[18] = " ";
    for (int e = 19; e <= 25; ++e) EXPECT_EQ(OptionTable1[e].Options[18], "18  ALHY");
    OptionTable2[32].Options[5] = " ";
    for (int e = 33; e <= 36; ++e) EXPECT_EQ(OptionTable2[e].Options[5], "5  A2DV");
}

TEST_F(BuiltCatalogue, ARebuildUndoesCountAndTextChangesMadeSinceTheLastBuild) {
    // The model set-up's counts.
    OptionTable1[13].OptionCount = 2;   // COMM
    OptionTable6[26].OptionCount = 35;  // SEL1
    OptionTable6[34].OptionCount = 2;   // OFS1-Tervin
    // The option-list fillers' texts, and the count one of them stores.
    OptionTable1[8].Options[1] = " ";
    OptionTable1[8].Options[4] = " ";
    OptionTable1[22].Options[18] = " ";
    OptionTable1[11].OptionCount = 21;
    OptionTable2[4].Options[0] = " ";
    OptionTable2[18].Options[2] = " ";
    OptionTable2[11].Options[2] = " ";
    OptionTable2[11].Options[8] = "20  EIFN";

    // The rebuild must restore every count and text set above to its built value.
    BuildOptionCatalogue();

    EXPECT_EQ(OptionTable1[13].OptionCount, 7);
    EXPECT_EQ(OptionTable6[26].OptionCount, 34);
    EXPECT_EQ(OptionTable6[34].OptionCount, 3);
    EXPECT_EQ(OptionTable1[8].Options[1], "1  TIMR");
    EXPECT_EQ(OptionTable1[8].Options[4], "4  DBHI");
    EXPECT_EQ(OptionTable1[22].Options[18], "18  ALHY");
    // ALMD's count returns to 5, undoing the 21 stored above.
    EXPECT_EQ(OptionTable1[11].OptionCount, 5);
    EXPECT_EQ(OptionTable2[4].Options[0], "0  XXXX");
    EXPECT_EQ(OptionTable2[18].Options[2], "2  AL2");
    EXPECT_EQ(OptionTable2[11].Options[2], "2  4-20");
    // The rebuild brings back the irregular one-blank form, not the regular "20  EIFN" written
    // above.
    EXPECT_EQ(OptionTable2[11].Options[8], "20 EIFN");
}

// Marks every slot, mnemonic and count with "#" and 99 through the live spans, then builds. Slots
// at or above Stored must keep "#", and entries with Stored 0 must keep their marks entirely.
TEST(OptionCatalogueBuild, BuildersWriteOnlyTheirOwnEntriesAndSlots) {
    // Mark every slot, then build: whatever no builder owns must still carry the mark.
    for (const TableView& table : AllTables()) {
        for (OptionEntry& entry : table.Entries) {
            entry.OptionCount = 99;
            entry.Mnemonic = "#";
            entry.Options.fill("#");
        }
    }
    BuildOptionCatalogue();
    for (const TableView& table : AllTables()) {
        for (std::size_t e = 0; e < table.Entries.size(); ++e) {
            SCOPED_TRACE("table " + std::to_string(table.Number) + " entry " + std::to_string(e));
            const OptionEntry& entry = table.Entries[e];
            const ExpectedEntry& want = table.Expected[e];
            if (want.Stored == 0) {
                EXPECT_EQ(entry.OptionCount, 99);
                EXPECT_EQ(entry.Mnemonic, "#");
            }
            for (int slot = want.Stored; slot < OptionSlotCount; ++slot) {
                EXPECT_EQ(entry.Options[slot], "#") << "slot " << slot;
            }
        }
    }
    // Resets so the marks left in unfilled slots do not reach later tests.
    ResetOptionCatalogue();
}

TEST(OptionCatalogueBuild, TheFamilyFBuilderAlsoFillsTheProgramEditorTable) {
    ResetOptionCatalogue();
    // Building only family F from a reset catalogue must also fill table 7's STEP entry, yet leave
    // table 5 untouched.
    BuildOptionTable6();
    EXPECT_EQ(OptionTable6[57].Mnemonic, "E6FN");
    EXPECT_EQ(OptionTable7[6].Mnemonic, "STEP");
    EXPECT_EQ(OptionTable7[6].OptionCount, 31);
    EXPECT_EQ(OptionTable5[0].OptionCount, 0);  // no other table
    ResetOptionCatalogue();
}

// ---------------------------------------------------------------------------------------------
// Lookup by mnemonic, as the option-list fillers use it.

TEST_F(BuiltCatalogue, LookupFindsTheFirstExactMatchWithinTheSearchedEntries) {
    struct Case {
        std::span<const OptionEntry> Table;
        const char* Name;
        int Searched;
        int Expected;
    };
    // Searched limits how many leading entries are examined. "SEL5" at index 36 is found with 37
    // searched but not with 36.
    const Case cases[] = {
        {OptionTable1, "OUT2", 29, 8},
        {OptionTable1, "SEL8", 29, 25},
        {OptionTable1, "out2", 29, -1},   // case-sensitive
        {OptionTable1, "OUT2 ", 29, -1},  // whole text
        {OptionTable1, "OUT", 29, -1},
        {OptionTable2, "SEL5", 37, 36},
        {OptionTable2, "SEL5", 36, -1},  // grids 7 and 8 do not search the last entry
        {OptionTable3, "AOFN", 15, -1},
        {OptionTable4, "AOFN", 14, 13},
        {OptionTable4, "AOFN", 13, -1},
        {OptionTable3, "AL.FN", 13, 8},
        {OptionTable6, "OFS1-Tervin", 60, 34},
        {OptionTable6, "OFS1", 60, -1},
        {OptionTable6, "E6FN", 56, -1},
        {OptionTable6, "E6FN", 58, 57},
        {OptionTable7, "STEP", 31, 6},
        // Unfilled entries have an empty mnemonic, but a nameless row is no option row.
        {OptionTable3, "", 15, -1},
        {OptionTable6, "", 60, -1},
    };
    for (const Case& c : cases) {
        // The pointer-and-count form; no entry at or past the count is ever examined.
        EXPECT_EQ(FindOptionEntry(c.Table.data(), c.Searched, c.Name), c.Expected)
            << '"' << c.Name << "\" in first " << c.Searched;
    }
    // The table form searches the whole table or clamps the searched count to its size.
    EXPECT_EQ(FindOptionEntry(OptionTable2, "SEL5"), 36);
    EXPECT_EQ(FindOptionEntry(OptionTable2, "SEL5", 36), -1);
    EXPECT_EQ(FindOptionEntry(OptionTable2, "SEL5", 1000), 36);
    EXPECT_EQ(FindOptionEntry(OptionTable2, "FUNC", -3), -1);
    EXPECT_EQ(FindOptionEntry(nullptr, 5, "FUNC"), -1);
}

TEST_F(BuiltCatalogue, LookupReturnsTheFirstOfEqualMnemonics) {
    // Two entries are now named "SEL1", at 18 and 20; the lookup returns 18, the lower index.
    OptionTable1[20].Mnemonic = "SEL1";
    EXPECT_EQ(FindOptionEntry(OptionTable1, "SEL1"), 18);
}

}  // namespace
