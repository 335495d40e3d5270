// Option lists of model families A and B.
//
// The irregular texts are the controller's own: "0 REVR"/"1 DIRT" have one blank, FILT slot 0
// ends in the letter O and its slot 5 has three blanks. O1FT lists OFF first, ALFT and O2FT list
// ON first. Entry 13 (COMM) is addressed by index by the model set-up.

#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/catalogue/OptionEntryFill.h"

#include <string_view>

using catalogue_detail::FillOptionEntry;

namespace {

constexpr std::string_view OutputTypeTexts[] = {
    "0  RELY", "1  SSRD", "2  SSR", "3  4-20", "4  0-20", "5  0-1V", "6  0-5V", "7  1-5V",
    "8  0-10"};

constexpr std::string_view DisplaySelectionTexts[] = {
    "0  NONE", "1  LOCK", "2  INPT", "3  UNIT", "4  DP",   "5  SHIF",  "6  PB",
    "7  TI",   "8  TD",   "9  O1HY", "10  CYC1", "11  OFST", "12  RR",  "13  O2HY",
    "14  CYC2", "15  CPB", "16  DB", "17  ADDR", "18  ALHY"};

constexpr std::string_view SelectionMnemonics[] = {"SEL1", "SEL2", "SEL3", "SEL4",
                                                   "SEL5", "SEL6", "SEL7", "SEL8"};

}  // namespace

void BuildOptionTable1() {
    FillOptionEntry(OptionTable1[0], 4, "LOCK",
                    {"0  NONE", "1  SET", "2  USER", "3  ALL"});
    FillOptionEntry(OptionTable1[1], 18, "INPT",
                    {"0  J_TC", "1  K_TC", "2  T_TC", "3  E_TC", "4  B_TC", "5  R_TC", "6  S_TC",
                     "7  N_TC", "8  L_TC", "9  PTDN", "10  PTJS", "11  4-20", "12  0-20",
                     "13  0-60", "14  0-1V", "15  0-5V", "16  1-5V", "17  0-10"});
    FillOptionEntry(OptionTable1[2], 3, "UNIT",
                    {"0  oC", "1  oF", "2  PU"});
    FillOptionEntry(OptionTable1[3], 4, "DP",
                    {"0  NODP", "1  1-DP", "2  2-DP", "3  3-DP"});
    FillOptionEntry(OptionTable1[4], 10, "FILT",
                    {"0  O", "1  0.2", "2  0.5", "3  1", "4  2", "5   5", "6  10", "7  20",
                     "8  30", "9  60"});
    FillOptionEntry(OptionTable1[5], 2, "OUT1",
                    {"0 REVR", "1 DIRT"});
    FillOptionEntry(OptionTable1[6], 9, "O1TY", OutputTypeTexts);
    FillOptionEntry(OptionTable1[7], 3, "RAMP",
                    {"0  NONE", "1  MINR", "2  HRR"});
    FillOptionEntry(OptionTable1[8], 9, "OUT2",
                    {"0  NONE", "1  TIMR", "2  DEHI", "3  DELO", "4  DBHI", "5  DBLO", "6  PVHI",
                     "7  PVLO", "8  COOL"});
    FillOptionEntry(OptionTable1[9], 9, "O2TY", OutputTypeTexts);
    FillOptionEntry(OptionTable1[10], 8, "ALFN",
                    {"0  NONE", "1  TIMR", "2  DEHI", "3  DELO", "4  DBHI", "5  DBLO", "6  PVHI",
                     "7  PVLO"});
    FillOptionEntry(OptionTable1[11], 5, "ALMD",
                    {"0  NORM", "1  LTCH", "2  HOLD", "3  LTHO", "4  SPHO"});
    FillOptionEntry(OptionTable1[12], 2, "ALFT",
                    {"0  ON", "1  OFF"});
    FillOptionEntry(OptionTable1[13], 7, "COMM",
                    {"0  NONE", "1  RTU", "2  4-20", "3  0-20", "4  0-5V", "5  1-5V", "6  0-10V"});
    FillOptionEntry(OptionTable1[14], 7, "BAUD",
                    {"0  2.4", "1  4.8", "2  9.6", "3  14.4", "4  19.2", "5  28.8", "6  38.4"});
    FillOptionEntry(OptionTable1[15], 2, "DATA",
                    {"0  7BIT", "1  8BIT"});
    FillOptionEntry(OptionTable1[16], 3, "PARI",
                    {"0  EVEN", "1  ODD", "2  NONE"});
    FillOptionEntry(OptionTable1[17], 2, "STOP",
                    {"0  1BIT", "1  2BIT"});
    // Each SEL entry owns its copy: the family B filler blanks slot 18 of one entry at a time.
    for (int i = 0; i < 8; ++i) {
        FillOptionEntry(OptionTable1[18 + i], 19, SelectionMnemonics[i], DisplaySelectionTexts);
    }
    FillOptionEntry(OptionTable1[26], 2, "DISP",
                    {"0  PV", "1  SP1"});
    FillOptionEntry(OptionTable1[27], 2, "O1FT",
                    {"0  OFF", "1  ON"});
    FillOptionEntry(OptionTable1[28], 2, "O2FT",
                    {"0  ON", "1  OFF"});
}
