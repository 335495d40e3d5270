// Option lists of model family C.
//
// IN2 slot 8 reads "20 EIFN" (one blank): it is the ninth line of the list but stands for the
// value 20, which the grid editor commits in its place. Entries 4 (DATA), 11 (IN2) and 18 (OUT2)
// are rewritten in place by the family C option filler, so their indices are fixed.

#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/catalogue/OptionEntryFill.h"

#include <string_view>

using catalogue_detail::FillOptionEntry;

namespace {

// Shared by IN1U and IN2U, entries 9 and 12, each with count 3.
constexpr std::string_view UnitTexts[] = {"0  oC", "1  oF", "2  PU"};

// Shared by DP1 and DP2; slot 0 reads NO.DP here, where the family A and B table reads NODP.
constexpr std::string_view DecimalPointTexts[] = {"0  NO.DP", "1  1-DP", "2  2-DP", "3  3-DP"};

// Shared by O1TY and O2TY, both with count 9; the last text is 0-10V, where the family A and B
// list has 0-10.
constexpr std::string_view OutputTypeTexts[] = {
    "0  RELY", "1  SSRD", "2  SSR", "3  4-20", "4  0-20", "5  0-1V", "6  0-5V", "7  1-5V",
    "8  0-10V"};

// Sixteen texts for values 0 to 15, used by A1FN and A2FN with count 16, so every slot is shown.
constexpr std::string_view AlarmFunctionTexts[] = {
    "0  NONE", "1  TIMR", "2  DEHI", "3  DELO", "4  DBHI", "5  DBLO", "6  PV1H", "7  PV1L",
    "8  PV2H", "9  PV2L", "10  P12H", "11  P12L", "12  D12H", "13  D12L", "14  LB", "15  SENB"};

// Four modes only; the family A and B ALMD list has a fifth, SPHO, that is not offered here.
constexpr std::string_view AlarmModeTexts[] = {"0  NORM", "1  LTCH", "2  HOLD", "3  LTHO"};

constexpr std::string_view OffOnTexts[] = {"0  OFF", "1  ON"};

constexpr std::string_view NoneYesTexts[] = {"0  NONE", "1  YES"};

// Nineteen texts for values 0 to 18, which matches the count of 19 each SEL entry is given.
constexpr std::string_view DisplaySelectionTexts[] = {
    "0  NONE", "1  TIME", "2  A1SP", "3  A1DV", "4  A2SP", "5  A2DV", "6  RAMP",
    "7  OFST", "8  REFC", "9  SHIF", "10  PB1", "11  TI1", "12  TD1", "13  CPB",
    "14  DB",  "15  SP2", "16  PB2", "17  TI2", "18  TD2"};

constexpr std::string_view SelectionMnemonics[] = {"SEL1", "SEL2", "SEL3", "SEL4", "SEL5"};

}  // namespace

void BuildOptionTable2() {
    FillOptionEntry(OptionTable2[0], 2, "FUNC",
                    {"0  BASC", "1  FULL"});
    FillOptionEntry(OptionTable2[1], 9, "COMM",
                    {"0  NONE", "1  485", "2  232", "3  4-20", "4  0-20", "5  0-1V", "6  0-5V",
                     "7  1-5V", "8  0-10V"});
    // With a count of 1, PROT's list always shows RTU alone.
    FillOptionEntry(OptionTable2[2], 1, "PROT",
                    {"0  RTU"});
    FillOptionEntry(OptionTable2[3], 10, "BAUD",
                    {"0  0.3", "1  0.6", "2  1.2", "3  2.4", "4  4.8", "5  9.6", "6  14.4",
                     "7  19.2", "8  28.8", "9  38.4"});
    FillOptionEntry(OptionTable2[4], 2, "DATA",
                    {"0  XXXX", "1  8BIT"});
    FillOptionEntry(OptionTable2[5], 3, "PARI",
                    {"0  EVEN", "1  ODD", "2  NONE"});
    FillOptionEntry(OptionTable2[6], 2, "STOP",
                    {"0  1BIT", "1  2BIT"});
    FillOptionEntry(OptionTable2[7], 8, "AOFN",
                    {"0  PV1", "1  PV2", "2  P1-2", "3  P2-1", "4  SV", "5  MV1", "6  MV2",
                     "7  DV"});
    // The INPT and IN1 lists part at slot 13: INPT has 0-60 there, while IN1 goes straight to
    // 0-1V. From that slot on, the same number stands for a different input in the two families,
    // and slot 17, SPEC, exists only here.
    FillOptionEntry(OptionTable2[8], 18, "IN1",
                    {"0  J_TC", "1  K_TC", "2  T_TC", "3  E_TC", "4  B_TC", "5  R_TC", "6  S_TC",
                     "7  N_TC", "8  L_TC", "9  PTDN", "10  PTJS", "11  4-20", "12  0-20",
                     "13  0-1V", "14  0-5V", "15  1-5V", "16  0-10", "17  SPEC"});
    FillOptionEntry(OptionTable2[9], 3, "IN1U", UnitTexts);
    FillOptionEntry(OptionTable2[10], 4, "DP1", DecimalPointTexts);
    // Count 9 covers slots 0 to 8, so the EIFN line is shown; a count of 8 would hide it.
    FillOptionEntry(OptionTable2[11], 9, "IN2",
                    {"0  NONE", "1  CT", "2  4-20", "3  0-20", "4  0-1V", "5  0-5V", "6  1-5V",
                     "7  0-10", "20 EIFN"});
    FillOptionEntry(OptionTable2[12], 3, "IN2U", UnitTexts);
    FillOptionEntry(OptionTable2[13], 4, "DP2", DecimalPointTexts);
    FillOptionEntry(OptionTable2[14], 2, "DISF",
                    {"0  PV", "1  SV"});
    FillOptionEntry(OptionTable2[15], 11, "EIFN",
                    {"0  NONE", "1  SP2", "2  PID2", "3  SPP2", "4  RSA1", "5  RSA2", "6  RA12",
                     "7  DO1", "8  DO2", "9  DO12", "10  LOCK"});
    FillOptionEntry(OptionTable2[16], 2, "OUT1",
                    {"0  REVR", "1  DIRT"});
    FillOptionEntry(OptionTable2[17], 9, "O1TY", OutputTypeTexts);
    FillOptionEntry(OptionTable2[18], 4, "OUT2",
                    {"0  NONE", "1  COOL", "2  AL2", "3  DCPS"});
    FillOptionEntry(OptionTable2[19], 9, "O2TY", OutputTypeTexts);
    // A1FN and A2FN share one source list but each entry stores its own strings, so changing one
    // in place leaves the other as it is.
    FillOptionEntry(OptionTable2[20], 16, "A1FN", AlarmFunctionTexts);
    FillOptionEntry(OptionTable2[21], 4, "A1MD", AlarmModeTexts);
    FillOptionEntry(OptionTable2[22], 2, "A1FT", OffOnTexts);
    FillOptionEntry(OptionTable2[23], 16, "A2FN", AlarmFunctionTexts);
    FillOptionEntry(OptionTable2[24], 4, "A2MD", AlarmModeTexts);
    FillOptionEntry(OptionTable2[25], 2, "A2FT", OffOnTexts);
    FillOptionEntry(OptionTable2[26], 2, "SELF", NoneYesTexts);
    FillOptionEntry(OptionTable2[27], 2, "SLEP", NoneYesTexts);
    FillOptionEntry(OptionTable2[28], 4, "PVMD",
                    {"0  PV1", "1  PV2", "2  P1-2", "3  P2-1"});
    FillOptionEntry(OptionTable2[29], 2, "SP2F",
                    {"0  ACTU", "1  DEVI"});
    // Slot 0 reads the digit 0 here, not the letter used in the family A and B table.
    FillOptionEntry(OptionTable2[30], 10, "FILT",
                    {"0  0", "1  0.2", "2  0.5", "3  1", "4  2", "5  5", "6  10", "7  20",
                     "8  30", "9  60"});
    FillOptionEntry(OptionTable2[31], 6, "SPMD",
                    {"0  SP1.2", "1  MIN.R", "2  HR.R", "3  PV1", "4  PV2", "5  PUMP"});
    // Fills entries 32 to 36, the last five of the 37, with index i picking both the mnemonic and
    // the entry, and gives each its own copy of the nineteen texts.
    for (int i = 0; i < 5; ++i) {
        FillOptionEntry(OptionTable2[32 + i], 19, SelectionMnemonics[i], DisplaySelectionTexts);
    }
}
