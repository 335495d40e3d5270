// Option lists of model family F (OptionTable6) and of the ramp/soak program editor
// (OptionTable7), built in one run.
//
// Values that break the pattern of their neighbours, all deliberate:
// - SEL1 to SEL8 store 35 texts but count 34; the model set-up raises the count to 35 for the
//   models that have "34  UNIT".
// - A1FN and A4FN have no options 10 and 11: slots 10 to 14 read "12 RG.HI" to "16 PF.ED", and
//   the grid editor maps between slot and option number. A2FN and A3FN list 0 to 16.
// - Alarm-function texts from number 10 up have one blank after the number.
// - E3FN and E4FN slot 14 is "14  ", a number with no word.
// - OFS3-Ulmora reads "5  0-10" where the other OFS3 entries read "5  0-10V".
// - In OptionTable7, PFR stores 3 texts with count 2 and STEP 32 with count 31; the program
//   editor picks texts by register value and ignores the counts.

#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/catalogue/OptionEntryFill.h"

#include <array>
#include <span>
#include <string_view>

using catalogue_detail::FillOptionEntry;

namespace {

constexpr std::string_view OutputTypeTexts[] = {
    "0  RELY", "1  SSRD", "2  4-20", "3  0-20", "4  0-5V", "5  1-5V", "6  0-10"};

constexpr std::string_view OffOnTexts[] = {"0  OFF", "1  ON"};

// Alarms 1 and 4: no options 10 and 11.
constexpr std::string_view AlarmFunctionTextsNoEvents[] = {
    "0  NONE",  "1  DTMR",  "2  DE.HI", "3  DE.LO", "4  DB.HI",
    "5  DB.LO", "6  PV.HI", "7  PV.LO", "8  H.BK",  "9  H.ST",
    "12 RG.HI", "13 RG.LO", "14 RG.HL", "15 PF.HB", "16 PF.ED"};

// Alarms 2 and 3.
constexpr std::string_view AlarmFunctionTexts[] = {
    "0  NONE",  "1  DTMR",   "2  DE.HI",  "3  DE.LO",  "4  DB.HI",  "5  DB.LO",
    "6  PV.HI", "7  PV.LO",  "8  H.BK",   "9  H.ST",   "10 E1.C.O", "11 E2.C.O",
    "12 RG.HI", "13 RG.LO",  "14 RG.HL",  "15 PF.HB",  "16 PF.ED"};

constexpr std::string_view AlarmModeTexts[] = {"0  NORM",  "1  LTCH",  "2  HOLD",
                                               "3  LT.HO", "4  SP.HO", "5  LT.N.R"};

constexpr std::string_view AlarmOutputTypeTexts[] = {"0  ALM", "1  RALM"};

constexpr std::string_view DisplaySelectionTexts[] = {
    "0  NONE",  "1  DTMR",  "2  DISP",  "3  PB",    "4  TI",    "5  TD",    "6  O1HY",
    "7  RR",    "8  CPB",   "9  DB",    "10  A1HY", "11  A1SP", "12  A1DV", "13  A2HY",
    "14  A2SP", "15  A2DV", "16  A3HY", "17  A3SP", "18  A3DV", "19  A4HY", "20  A4SP",
    "21  A4DV", "22  PL1L", "23  PL1H", "24  PL2L", "25  PL2H", "26  OFTL", "27  OFTH",
    "28  CALO", "29  CAHI", "30  A1DL", "31  A2DL", "32  A3DL", "33  A4DL", "34  UNIT"};

constexpr std::string_view SelectionMnemonics[] = {"SEL1", "SEL2", "SEL3", "SEL4",
                                                   "SEL5", "SEL6", "SEL7", "SEL8"};

// Event inputs 1 and 2; inputs 5 and 6 take the first 14. Slot 1 names the set point that the
// input selects and is set per input.
constexpr std::array<std::string_view, 15> EventFunctionTexts = {
    "0  NONE", "1  SP2",   "2  RS.A1",  "3  RS.A2", "4  RS.A3",  "5  RS.A4",  "6  RS.AO",
    "7  CA.LH", "8  D.O1", "9  D.O2",   "10  D.O12", "11  LOCK", "12  AU.MA", "13  F.TRA",
    "14  AL.ON"};

// Event inputs 3 and 4, which also run the program.
constexpr std::array<std::string_view, 20> ProgramEventFunctionTexts = {
    "0  NONE",   "1  SP4",   "2  RS.A1",  "3  RS.A2", "4  RS.A3",  "5  RS.A4",  "6  RS.AO",
    "7  CA.LH",  "8  D.O1",  "9  D.O2",   "10  D.O12", "11  LOCK", "12  AU.MA", "13  F.TRA",
    "14  ",      "15  STAR", "16  CONT",  "17  PV",   "18  HOLD",  "19  STOP"};

template <std::size_t N>
void FillEventEntry(OptionEntry& entry, std::string_view mnemonic,
                    std::array<std::string_view, N> texts, std::size_t used,
                    std::string_view setPointText) {
    texts[1] = setPointText;
    FillOptionEntry(entry, static_cast<std::int32_t>(used), mnemonic,
                    std::span<const std::string_view>(texts.data(), used));
}

void BuildProgramEditorTable() {
    FillOptionEntry(OptionTable7[0], 8, "PROF",
                    {"0  NONE", "1  1--4", "2  5--8", "3  1--8", "4  9-12", "5  1316", "6  9-16",
                     "7  1-16"});
    FillOptionEntry(OptionTable7[1], 5, "RUN",
                    {"0  StAR", "1  CoNt", "2  PV", "3  Hold", "4  SToP"});
    FillOptionEntry(OptionTable7[2], 2, "RMPU",
                    {"0  HH.MM", "1  MM.SS"});
    FillOptionEntry(OptionTable7[3], 2, "STAR",
                    {"0  PV", "1  SP1"});
    FillOptionEntry(OptionTable7[4], 1, "END",
                    {"0  SP1"});
    FillOptionEntry(OptionTable7[5], 2, "PFR",
                    {"0  CoNt", "1  PV", "2  SP1"});
    // Step value v (2 to 33) shows slot v - 2: "n.RP" is 2n, "n.SK" is 2n + 1.
    FillOptionEntry(OptionTable7[6], 31, "STEP",
                    {"1.RP", "1.SK", "2.RP", "2.SK", "3.RP", "3.SK", "4.RP", "4.SK", "5.RP",
                     "5.SK", "6.RP", "6.SK", "7.RP", "7.SK", "8.RP", "8.SK", "9.RP", "9.SK",
                     "10.RP", "10.SK", "11.RP", "11.SK", "12.RP", "12.SK", "13.RP", "13.SK",
                     "14.RP", "14.SK", "15.RP", "15.SK", "16.RP", "16.SK"});
}

}  // namespace

void BuildOptionTable6() {
    FillOptionEntry(OptionTable6[0], 21, "INPT",
                    {"0  J_TC", "1  K_TC", "2  T_TC", "3  E_TC", "4  B_TC", "5  R_TC", "6  S_TC",
                     "7  N_TC", "8  L_TC", "9  U_TC", "10  P_TC", "11  C_TC", "12  D_TC",
                     "13  PTDN", "14  PTJS", "15  4-20", "16  0-20", "17  0-5V", "18  1-5V",
                     "19  0-10", "20  0-50"});
    FillOptionEntry(OptionTable6[1], 3, "UNIT",
                    {"0  oC", "1  oF", "2  PU"});
    FillOptionEntry(OptionTable6[2], 4, "DP",
                    {"0  NO.DP", "1  1-DP", "2  2-DP", "3  3-DP"});
    FillOptionEntry(OptionTable6[3], 10, "FILT",
                    {"0  0", "1  0.2", "2  0.5", "3  1", "4  2", "5  5", "6  10", "7  20",
                     "8  30", "9  60"});
    FillOptionEntry(OptionTable6[4], 5, "DISP",
                    {"0  NONE", "1  MV1", "2  MV2", "3  TIMR", "4  PROF"});
    FillOptionEntry(OptionTable6[5], 2, "OUT1",
                    {"0  REVR", "1  DIRT"});
    FillOptionEntry(OptionTable6[6], 7, "O1TY", OutputTypeTexts);
    FillOptionEntry(OptionTable6[7], 2, "O1FT", OffOnTexts);
    FillOptionEntry(OptionTable6[8], 3, "RAMP",
                    {"0  NONE", "1  MINR", "2  HRR"});
    FillOptionEntry(OptionTable6[9], 4, "OUT2",
                    {"0  NONE", "1  COOL", "2  AL1", "3  RAL1"});
    FillOptionEntry(OptionTable6[10], 7, "O2TY", OutputTypeTexts);

    FillOptionEntry(OptionTable6[11], 15, "A1FN", AlarmFunctionTextsNoEvents);
    FillOptionEntry(OptionTable6[12], 6, "A1MD", AlarmModeTexts);
    FillOptionEntry(OptionTable6[13], 2, "A1FT", OffOnTexts);
    FillOptionEntry(OptionTable6[14], 2, "A2OT", AlarmOutputTypeTexts);
    FillOptionEntry(OptionTable6[15], 17, "A2FN", AlarmFunctionTexts);
    FillOptionEntry(OptionTable6[16], 6, "A2MD", AlarmModeTexts);
    FillOptionEntry(OptionTable6[17], 2, "A2FT", OffOnTexts);
    FillOptionEntry(OptionTable6[18], 2, "A3OT", AlarmOutputTypeTexts);
    FillOptionEntry(OptionTable6[19], 17, "A3FN", AlarmFunctionTexts);
    FillOptionEntry(OptionTable6[20], 6, "A3MD", AlarmModeTexts);
    FillOptionEntry(OptionTable6[21], 2, "A3FT", OffOnTexts);
    FillOptionEntry(OptionTable6[22], 2, "A4OT",
                    {"0  AL4", "1  RAL4"});
    FillOptionEntry(OptionTable6[23], 15, "A4FN", AlarmFunctionTextsNoEvents);
    FillOptionEntry(OptionTable6[24], 6, "A4MD", AlarmModeTexts);
    FillOptionEntry(OptionTable6[25], 2, "A4FT", OffOnTexts);

    for (int i = 0; i < 8; ++i) {
        FillOptionEntry(OptionTable6[26 + i], 34, SelectionMnemonics[i], DisplaySelectionTexts);
    }

    // Option-slot entries: the grid editor looks up "OFS1", "OFS2" and "OFS3" rows as the
    // mnemonic plus a hyphen and the connected model's name.
    FillOptionEntry(OptionTable6[34], 3, "OFS1-Tervin",
                    {"0  NONE", "1  R485", "2  S16b"});
    FillOptionEntry(OptionTable6[35], 9, "OFS1-Zendra",
                    {"0  NONE", "1  R485", "2  EI1", "3  CT1", "4  4-20", "5  0-20", "6  0-5V",
                     "7  1-5V", "8  0-10"});
    FillOptionEntry(OptionTable6[36], 3, "OFS2-Ulmora",
                    {"0  NONE", "1  CT1", "2  CT1.2"});
    FillOptionEntry(OptionTable6[37], 4, "OFS2-Tervin",
                    {"0  NONE", "1  EI1.2", "2  EI.CT", "3  CT1.2"});
    FillOptionEntry(OptionTable6[38], 7, "OFS2-Zendra",
                    {"0  NONE", "1  4-20", "2  0-20", "3  0-5V", "4  1-5V", "5  0-10", "6  AL2"});
    FillOptionEntry(OptionTable6[39], 9, "OFS2-Abrune",
                    {"0  NONE", "1  4-20", "2  0-20", "3  0-5V", "4  1-5V", "5  0-10", "6  AL2",
                     "7  EI2", "8  CT2"});
    FillOptionEntry(OptionTable6[40], 11, "OFS3-Ulmora",
                    {"0  NONE", "1  4-20", "2  0-20", "3  0-5V", "4  1-5V", "5  0-10",
                     "6  A.4.20", "7  A.0.20", "8  A.0.5V", "9  A.1.5V", "10  A.0.10"});
    FillOptionEntry(OptionTable6[41], 7, "OFS3-Yarbel",
                    {"0  NONE", "1  4-20", "2  0-20", "3  0-5V", "4  1-5V", "5  0-10V", "6  AL4"});
    FillOptionEntry(OptionTable6[42], 7, "OFS3-Tervin",
                    {"0  NONE", "1  4-20", "2  0-20", "3  0-5V", "4  1-5V", "5  0-10V", "6  AL3"});

    FillOptionEntry(OptionTable6[43], 2, "RETY",
                    {"0  RE.PV", "1  RE.SP"});
    FillOptionEntry(OptionTable6[44], 9, "BAUD",
                    {"0  2K4", "1  4K8", "2  9K6", "3  14K4", "4  19K2", "5  28K8", "6  38K4",
                     "7  57K6", "8  115K"});
    FillOptionEntry(OptionTable6[45], 2, "DATA",
                    {"0  7BIT", "1  8BIT"});
    FillOptionEntry(OptionTable6[46], 3, "PARI",
                    {"0  EVEN", "1  ODD", "2  NONE"});
    FillOptionEntry(OptionTable6[47], 2, "STOP",
                    {"0  1BIT", "1  2BIT"});
    FillOptionEntry(OptionTable6[48], 2, "HBEN", OffOnTexts);
    FillOptionEntry(OptionTable6[49], 2, "HSEN", OffOnTexts);
    FillOptionEntry(OptionTable6[50], 6, "RMSP",
                    {"0  NONE", "1  4-20", "2  0-20", "3  0-5V", "4  1-5V", "5  0-10"});
    FillOptionEntry(OptionTable6[51], 3, "FILE",
                    {"0  DFLT", "1  LD.US", "2  ST.US"});

    FillEventEntry(OptionTable6[52], "E1FN", EventFunctionTexts, 15, "1  SP2");
    FillEventEntry(OptionTable6[53], "E2FN", EventFunctionTexts, 15, "1  SP3");
    FillEventEntry(OptionTable6[54], "E3FN", ProgramEventFunctionTexts, 20, "1  SP4");
    FillEventEntry(OptionTable6[55], "E4FN", ProgramEventFunctionTexts, 20, "1  SP5");
    FillEventEntry(OptionTable6[56], "E5FN", EventFunctionTexts, 14, "1  SP6");
    FillEventEntry(OptionTable6[57], "E6FN", EventFunctionTexts, 14, "1  SP7");

    BuildProgramEditorTable();
}
