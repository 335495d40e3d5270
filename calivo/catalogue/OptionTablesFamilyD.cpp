// Option lists of model family D: OptionTable3 for model codes up to 500, OptionTable4 above.
//
// Most entries are the same in both tables. OUT2 differs (only the lower models have COMM and
// EIFN outputs), and entry 12 onward differs (DISP below, COMM and AOFN above). Entries 13 and
// 14 of OptionTable3 and entry 14 of OptionTable4 are never filled.
//
// OUT1 and AL.FN begin with single-blank slots: the controller does not use those option
// numbers, and the blanks keep "2  HI" and "6  PV.H.R" at the slots of their values.

#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/catalogue/OptionEntryFill.h"

#include <array>
#include <string_view>

using catalogue_detail::FillOptionEntry;

namespace {

using FamilyDTable = std::array<OptionEntry, 15>;

// Entries 0 to 4, shared by both tables.
void FillInputEntries(FamilyDTable& table) {
    FillOptionEntry(table[0], 20, "INPT",
                    {"0  J_TC", "1  K_TC", "2  T_TC", "3  E_TC", "4  B_TC", "5  R_TC", "6  S_TC",
                     "7  N_TC", "8  L_TC", "9  C_TC", "10  P_TC", "11  PTDN", "12  PTJS",
                     "13  4-20", "14  0-20", "15  0-60", "16  0-1V", "17  0-5V", "18  1-5V",
                     "19  0-10"});
    FillOptionEntry(table[1], 3, "UNIT",
                    {"0  oC", "1  oF", "2  PU"});
    FillOptionEntry(table[2], 4, "RESO",
                    {"0  NO.DP", "1  1-DP", "2  2-DP", "3  3-DP"});
    FillOptionEntry(table[3], 10, "FILT",
                    {"0  O", "1  0.2", "2  0.5", "3  1", "4  2", "5   5", "6  10", "7  20",
                     "8  30", "9  60"});
    FillOptionEntry(table[4], 5, "OUT1",
                    {" ", " ", "2  HI", "3  LO", "4  HI.LO"});
}

// Entries 6 to 11, shared by both tables.
void FillLinkAndAlarmEntries(FamilyDTable& table) {
    FillOptionEntry(table[6], 10, "BAUD",
                    {"0  0.3", "1  0.6", "2  1.2", "3  2.4", "4  4.8", "5  9.6", "6  14.4",
                     "7  19.2", "8  28.8", "9  38.4"});
    FillOptionEntry(table[7], 3, "PARI",
                    {"0  EVEN", "1  ODD", "2  NONE"});
    FillOptionEntry(table[8], 8, "AL.FN",
                    {" ", " ", " ", " ", " ", " ", "6  PV.H.R", "7  PV.L.R"});
    FillOptionEntry(table[9], 2, "AL.MD",
                    {"0  NORM", "1  LTCH"});
    FillOptionEntry(table[10], 2, "AL.FT",
                    {"0  OFF", "1  ON"});
    FillOptionEntry(table[11], 3, "EIFN",
                    {"0  NONE", "1  REST", "2  LOCK"});
}

}  // namespace

void BuildOptionTable3() {
    FillInputEntries(OptionTable3);
    FillOptionEntry(OptionTable3[5], 6, "OUT2",
                    {"0  NONE", "1  DCPS", "2  COMM", "3  ALM", "4  L_AN", "5  EIFN"});
    FillLinkAndAlarmEntries(OptionTable3);
    FillOptionEntry(OptionTable3[12], 3, "DISP",
                    {"0  PV", "1  SP1", "2  SAFE"});
}

void BuildOptionTable4() {
    FillInputEntries(OptionTable4);
    FillOptionEntry(OptionTable4[5], 4, "OUT2",
                    {"0  NONE", "1  DCPS", "2  ALM", "3  L_AN"});
    FillLinkAndAlarmEntries(OptionTable4);
    FillOptionEntry(OptionTable4[12], 7, "COMM",
                    {"0  NONE", "1  RTU", "2  4-20", "3  0-20", "4  0-5V", "5  1-5V", "6  0-10V"});
    FillOptionEntry(OptionTable4[13], 3, "AOFN",
                    {"0  PV", "1  HSP1", "2  LSP1"});
}
