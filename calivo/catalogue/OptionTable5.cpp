// Option lists of model family E; entries 29 to 36 are also the profile editor's lists, which
// it addresses by index.
//
// Irregular texts of the controller: OUT1 slot 0 "0  NONE " ends in a blank, OUT5 slot 1
// "1 COMM" has one blank, FILT slot 0 ends in the letter O (slot 5 is the regular "5  5" here).

#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/catalogue/OptionEntryFill.h"

#include <string_view>

using catalogue_detail::FillOptionEntry;

namespace {

// Shared by ALF1, ALF2 and ALF3, each with count 8, so an edit here changes all three alarms'
// lists at once; slot n holds the text that begins with option number n.
constexpr std::string_view AlarmFunctionTexts[] = {
    "0  PV.HI", "1  PV.LO", "2  DE.HI", "3  DE.LO", "4  DB.HL", "5  END.P", "6  HOLD", "7  STAT"};

// Shared by A1MD, A2MD and A3MD with count 4, one text per slot 0 to 3.
constexpr std::string_view AlarmModeTexts[] = {"0  NORM", "1  LTCH", "2  HOLD", "3  LT.HO"};

// Shared by all eight SEL entries with count 21, which equals the number of texts here, so every
// display choice from "0  NONE" to "20  MAEO" is offered.
constexpr std::string_view DisplaySelectionTexts[] = {
    "0  NONE",  "1  INPT",  "2  UNIT",  "3  DP",    "4  PB1",   "5  TI1",   "6  TD1",
    "7  PB2",   "8  TI2",   "9  TD2",   "10  OFST", "11  O1HY", "12  CYC1", "13  CYC2",
    "14  CPB",  "15  DB",   "16  A1.HY", "17  A2.HY", "18  A3.HY", "19  ADDR", "20  MAEO"};

// Index i is the mnemonic of entry 21 + i, so "SEL1" goes to entry 21 and "SEL8" to entry 28.
constexpr std::string_view SelectionMnemonics[] = {"SEL1", "SEL2", "SEL3", "SEL4",
                                                   "SEL5", "SEL6", "SEL7", "SEL8"};

}  // namespace

// Fills entries 0 to 36 of OptionTable5 through FillOptionEntry(entry, count, mnemonic, texts); in
// every call here the count equals the number of texts passed, and the text in slot k begins with
// the number k.
void BuildOptionTable5() {
    // The slot index is the option number; for example, option 13 shows "13  4-20". Inserting a
    // text would shift every later type off its number.
    FillOptionEntry(OptionTable5[0], 20, "INPT",
                    {"0  J_TC", "1  K_TC", "2  T_TC", "3  E_TC", "4  B_TC", "5  R_TC", "6  S_TC",
                     "7  N_TC", "8  L_TC", "9  C_TC", "10  P_TC", "11  PTDN", "12  PTJS",
                     "13  4-20", "14  0-20", "15  0-60", "16  0-1V", "17  0-5V", "18  1-5V",
                     "19  0-10"});
    FillOptionEntry(OptionTable5[1], 3, "UNIT",
                    {"0  oC", "1  oF", "2  PU"});
    FillOptionEntry(OptionTable5[2], 4, "DP",
                    {"0  NO.DP", "1  1-DP", "2  2-DP", "3  3-DP"});
    // Seven run modes, counted 0 to 6, so the count 7 covers "6  OFF" as the last slot.
    FillOptionEntry(OptionTable5[3], 7, "MODE",
                    {"0  RUN", "1  HOLD", "2  STAT", "3  AT", "4  AT2", "5  MAN", "6  OFF"});
    FillOptionEntry(OptionTable5[4], 10, "FILT",
                    {"0  O", "1  0.2", "2  0.5", "3  1", "4  2", "5  5", "6  10", "7  20",
                     "8  30", "9  60"});
    FillOptionEntry(OptionTable5[5], 9, "EIFN",
                    {"0  NONE", "1  RUN", "2  HOLD", "3  ABOT", "4  MAN", "5  F.TRA", "6  OFF",
                     "7  PASS", "8  TID2"});
    FillOptionEntry(OptionTable5[6], 7, "OUT1",
                    {"0  NONE ", "1  H.ON.F", "2  H.TPC", "3  H.LIN", "4  C.ON.F", "5  C.TPC",
                     "6  C.LIN"});
    FillOptionEntry(OptionTable5[7], 7, "OUT2",
                    {"0  NONE", "1  C.TPC", "2  C.LIN", "3  ALM1", "4  R.AL1", "5  EVN1",
                     "6  DC.PS"});
    FillOptionEntry(OptionTable5[8], 5, "OUT3",
                    {"0  NONE", "1  ALM2", "2  R.AL2", "3  EVN2", "4  DC.PS"});
    FillOptionEntry(OptionTable5[9], 2, "O3FT",
                    {"0  OFF", "1  ON"});
    FillOptionEntry(OptionTable5[10], 7, "OUT4",
                    {"0  NONE", "1  ALM3", "2  R.AL3", "3  EVN3", "4  RE.PV", "5  RE.SP",
                     "6  DC.PS"});
    FillOptionEntry(OptionTable5[11], 2, "O4FT",
                    {"0  OFF", "1  ON"});
    FillOptionEntry(OptionTable5[12], 5, "OUT5",
                    {"0  NONE", "1 COMM", "2  RE.PV", "3  RE.SP", "4  DC.PS"});
    FillOptionEntry(OptionTable5[13], 7, "BAUD",
                    {"0  2.4", "1  4.8", "2  9.6", "3  14.4", "4  19.2", "5  28.8", "6  38.4"});
    FillOptionEntry(OptionTable5[14], 3, "PARI",
                    {"0  EVEN", "1  ODD", "2  NONE"});
    // Entries 15 to 20 alternate between function and mode: alarm n has its function at entry 13 +
    // 2n and its mode at 14 + 2n. For example, alarm 2 uses entries 17 and 18.
    FillOptionEntry(OptionTable5[15], 8, "ALF1", AlarmFunctionTexts);
    FillOptionEntry(OptionTable5[16], 4, "A1MD", AlarmModeTexts);
    FillOptionEntry(OptionTable5[17], 8, "ALF2", AlarmFunctionTexts);
    FillOptionEntry(OptionTable5[18], 4, "A2MD", AlarmModeTexts);
    FillOptionEntry(OptionTable5[19], 8, "ALF3", AlarmFunctionTexts);
    FillOptionEntry(OptionTable5[20], 4, "A3MD", AlarmModeTexts);
    // For i from 0 to 7 this fills entries 21 to 28; for example, i = 3 fills entry 24 with
    // "SEL4". The bound has to stay at 8, because entry 29 is the first of the profile editor's
    // lists and a larger bound would overwrite STAR.
    for (int i = 0; i < 8; ++i) {
        FillOptionEntry(OptionTable5[21 + i], 21, SelectionMnemonics[i], DisplaySelectionTexts);
    }
    // The profile editor's lists.
    FillOptionEntry(OptionTable5[29], 3, "STAR",
                    {"0  PV", "1  SP1", "2  STSP"});
    FillOptionEntry(OptionTable5[30], 3, "END",
                    {"0  F.SP", "1  SP1", "2  OFF"});
    FillOptionEntry(OptionTable5[31], 4, "PFR",
                    {"0  CONT", "1  PV", "2  SP1", "3  OFF"});
    FillOptionEntry(OptionTable5[32], 4, "RMPU",
                    {"0  HH.MM", "1  MM.SS", "2  1 MIN", "3  1 HR"});
    FillOptionEntry(OptionTable5[33], 2, "DLLU",
                    {"0  HH.MM", "1  MM.SS"});
    // Four segment types; the slot number is the value that is shown.
    FillOptionEntry(OptionTable5[34], 4, "SGTY",
                    {"0  RAMP", "1  DLL", "2  JUMP", "3  END"});
    // Event pattern: the slot number again, in base two, four digits.
    FillOptionEntry(OptionTable5[35], 16, "P2EV",
                    {"0  0000", "1  0001", "2  0010", "3  0011", "4  0100", "5  0101", "6  0110",
                     "7  0111", "8  1000", "9  1001", "10  1010", "11  1011", "12  1100",
                     "13  1101", "14  1110", "15  1111"});
    // HBTY is entry 36, the last one filled. Because the profile editor reaches entries 29 to 36
    // by index, none of them can be moved without changing that editor.
    FillOptionEntry(OptionTable5[36], 4, "HBTY",
                    {"0  OFF", "1  LO", "2  HI", "3  BAND"});
}
