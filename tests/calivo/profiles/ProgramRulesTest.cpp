// The program editor's rules on plain data: what each register shows, how an edited text
// becomes a register value again, and the backup image.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <set>

#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/common/ConvertError.h"
#include "calivo/profiles/rules/ProgramRules.h"

namespace {

// Implements ProgramCells over a map keyed by (column, row), so the rules run without a window; a
// cell never set reads as the empty string, which lets the tests see that a cell was left blank.
class Page : public ProgramCells {
public:
    std::string Cell(int col, int row) const override
    {
        const auto it = cells.find({col, row});
        return it == cells.end() ? std::string() : it->second;
    }
    void SetCell(int col, int row, const std::string& text) override { cells[{col, row}] = text; }
    std::map<std::pair<int, int>, std::string> cells;
};

// Register bytes of a program read, all zero unless set.
struct Registers {
    // Zero-initialised by the braces, so every register not given to Set reads as 0.
    std::array<unsigned char, ProgramImageUsed> bytes{};
    Registers& Set(int reg, int value)
    {
        // Stores each register big-endian, with register 161 at offset 0. For example, Set(222,
        // 0xBEEF) puts 0xBE at offset 122 and 0xEF at offset 123, as BackupImage checks. Returning
        // *this allows chaining, and Registers(r).Set(...) changes a copy while r stays as it was.
        bytes[static_cast<size_t>(2 * (reg - 161))] = static_cast<unsigned char>(value >> 8);
        bytes[static_cast<size_t>(2 * (reg - 161) + 1)] = static_cast<unsigned char>(value & 0xFF);
        return *this;
    }
};

// Labels a fresh page, then shows the bytes with the given settings and reads the register's value
// cell. Default settings are value-initialised; std::nullopt means no controller settings are
// known.
std::string Shown(const Registers& r, int reg, std::optional<ProgramSettings> settings = ProgramSettings{})
{
    Page page;
    LabelProgramGrid(page);
    ShowProgramRegisters(r.bytes.data(), settings, page);
    const ProgramCell c = ProgramCellOfRegister(reg);
    return page.Cell(c.Col, c.Row);
}

struct ProgramRulesTest : ::testing::Test {
    // Each test starts with the option catalogue built, before any option list or register text is
    // asked for.
    void SetUp() override { BuildOptionCatalogue(); }
};

TEST_F(ProgramRulesTest, GridLabelsPlaceEveryRegisterOnce)
{
    Page page;
    LabelProgramGrid(page);
    EXPECT_EQ(page.Cell(0, 1), "161");
    EXPECT_EQ(page.Cell(1, 14), "STAT");
    EXPECT_EQ(page.Cell(4, 1), "TSP1");
    EXPECT_EQ(page.Cell(7, 10), "TSPA");
    EXPECT_EQ(page.Cell(6, 10), "202");
    EXPECT_EQ(page.Cell(10, 12), "SKTG");
    EXPECT_EQ(page.Cell(9, 12), "222");
    EXPECT_EQ(page.Cell(9, 13), "");
    EXPECT_EQ(page.Cell(11, 0), "VALUE");
    // Each register from 161 to 222 must own a distinct cell, and its number must be labelled two
    // columns to its left. For example, 161's value sits at column 2, row 1, under the label at
    // column 0.
    std::set<std::pair<int, int>> seen;
    for (int reg = 161; reg <= 222; ++reg) {
        const ProgramCell c = ProgramCellOfRegister(reg);
        EXPECT_TRUE(seen.insert({c.Col, c.Row}).second) << reg;
        EXPECT_EQ(page.Cell(c.Col - 2, c.Row), std::to_string(reg));
    }
    // The segment on row 10 starts at column 8, and its first register is 202, labelled at (6,
    // 10).
    EXPECT_EQ(SegmentCells(10)[0], (ProgramCell{8, 10}));
    EXPECT_EQ(SegmentFirstRegister(10), 202);
}

TEST_F(ProgramRulesTest, Formatters)
{
    // Pairs (value, decimals) with the shown text. Trailing zeros are dropped (1230 with 1 gives
    // "123"), negative decimals scale up (1234 with -1 gives "12340"), and 4 decimals gives an
    // empty text.
    const std::pair<std::pair<int, int>, const char*> decimals[] = {
        {{1234, 1}, "123.4"}, {{1230, 1}, "123"},   {{5, 1}, "0.5"},      {{1234, 2}, "12.34"},
        {{1234, 3}, "1.234"}, {{1234, 0}, "1234"},  {{1234, -1}, "12340"}, {{-19999, 1}, "-1999.9"},
        {{0, 2}, "0"},        {{1234, 4}, ""}};
    for (const auto& [in, out] : decimals) EXPECT_EQ(FormatWithDecimals(in.first, in.second), out) << in.first;
    // Values of more than four digits keep only their leading four, so 12345 shows as "12.34".
    const std::pair<int, const char*> times[] = {{0, "00.00"},    {5, "00.05"},    {45, "00.45"},  {130, "01.30"},
                                                 {1015, "10.15"}, {2359, "23.59"}, {12345, "12.34"}, {65535, "65.53"}};
    for (const auto& [in, out] : times) EXPECT_EQ(FormatProgramTime(in), out) << in;
    // Seconds become minutes.seconds with no cap on minutes. For example, 65535 is 1092 minutes
    // and 15 seconds, giving "1092.15".
    const std::pair<int, const char*> seconds[] = {{0, "00.00"},    {5, "00.05"},     {59, "00.59"},
                                                   {60, "01.00"},   {3599, "59.59"},  {5999, "99.59"},
                                                   {6000, "100.00"}, {65535, "1092.15"}};
    for (const auto& [in, out] : seconds) EXPECT_EQ(FormatSecondsAsMmSs(in), out) << in;
    // Only exactly 10000 reads as INFI; 10010 shows as its number.
    EXPECT_EQ(FormatCycleCount(10000), "INFI");
    EXPECT_EQ(FormatCycleCount(9999), "9999");
    EXPECT_EQ(FormatCycleCount(10010), "10010");
}

TEST_F(ProgramRulesTest, RegisterDisplay)
{
    Registers r;
    // PROF 3 with STEP 9 shows "4.SK". Only STEP's low byte counts: 265 is 0x109, so it also shows
    // 4.SK.
    r.Set(161, 3).Set(172, 9);
    EXPECT_EQ(Shown(r, 161), "3  1--8");
    EXPECT_EQ(Shown(r, 172), "4.SK");
    EXPECT_EQ(Shown(Registers(r).Set(172, 265), 172), "4.SK") << "only the low byte of STEP counts";
    EXPECT_EQ(Shown(Registers(r).Set(172, 0), 172), "1.RP");
    EXPECT_EQ(Shown(Registers(r).Set(172, 33), 172), "16.SK");
    // With PROF 0 there is no step list, so STEP shows its raw number.
    EXPECT_EQ(Shown(Registers(r).Set(161, 0), 172), "9") << "no program: the whole number";
    // The high byte 0x01 is ignored here: the value shows as the entry for 2.
    EXPECT_EQ(Shown(Registers().Set(161, 0x0102), 161), "2  5--8");
    EXPECT_EQ(Shown(Registers().Set(162, 5), 162), "");
    EXPECT_EQ(Shown(Registers().Set(165, 1), 165), "");
    // Values past the table's slots are never looked up.
    EXPECT_EQ(Shown(Registers().Set(162, 200), 162), "????");
    EXPECT_EQ(Shown(Registers(r).Set(172, 1), 172), "????");
    EXPECT_EQ(Shown(Registers(r).Set(172, 250), 172), "????");

    // Register 174 has no time format, so 65535 shows raw. Register 170 shows 10000 as INFI.
    EXPECT_EQ(Shown(Registers().Set(170, 10000), 170), "INFI");
    EXPECT_EQ(Shown(Registers().Set(169, 6000), 169), "100.00");
    EXPECT_EQ(Shown(Registers().Set(173, 1015), 173), "10.15");
    EXPECT_EQ(Shown(Registers().Set(174, 65535), 174), "65535");
    EXPECT_EQ(Shown(Registers().Set(176, 130), 176), "01.30");

    // The third settings field sets the decimals of a set point, stored as raw minus 19999. Raw
    // 19999 shows as 0, raw 0 with 0 decimals shows as -19999, and raw 21234 with 2 decimals is
    // 1235, giving "12.35". With 5 decimals the text is empty.
    EXPECT_EQ(Shown(Registers().Set(175, 19999), 175, ProgramSettings{0, 0, 1}), "0");
    EXPECT_EQ(Shown(Registers().Set(175, 0), 175, ProgramSettings{0, 0, 0}), "-19999");
    EXPECT_EQ(Shown(Registers().Set(220, 21234), 220, ProgramSettings{0, 0, 2}), "12.35");
    EXPECT_EQ(Shown(Registers().Set(175, 21234), 175, ProgramSettings{0, 0, 5}), "");
    // The first settings field chooses the holdback decimals: the same raw 105 reads "10.5" under
    // 14 and "1.05" under 15.
    EXPECT_EQ(Shown(Registers().Set(167, 105), 167, ProgramSettings{14, 0, 2}), "10.5");
    EXPECT_EQ(Shown(Registers().Set(167, 105), 167, ProgramSettings{15, 0, 2}), "1.05");
    EXPECT_EQ(Shown(Registers().Set(168, 65535), 168, ProgramSettings{2, 0, 0}), "6553.5");
    // Without the controller's settings no value that depends on them is guessed.
    EXPECT_EQ(Shown(Registers().Set(175, 21234), 175, std::nullopt), "????");
    EXPECT_EQ(Shown(Registers().Set(167, 105), 167, std::nullopt), "????");
}

TEST_F(ProgramRulesTest, StepListFollowsTheProgram)
{
    // The STEP list depends on the PROF text. "3  1--8" gives 16 items, an RP and an SK for steps
    // 1 to 8. "7  1-16" gives 32. "0  NONE", an empty PROF and a register with no list all give no
    // items.
    EXPECT_EQ(ProgramOptionItems("PROF", "").size(), 8u);
    EXPECT_EQ(ProgramOptionItems("PFR", ""), (std::vector<std::string>{"0  CoNt", "1  PV", "2  SP1"}));
    const std::vector<std::string> steps = ProgramOptionItems("STEP", "3  1--8");
    ASSERT_EQ(steps.size(), 16u);
    EXPECT_EQ(steps.front(), "1.RP");
    EXPECT_EQ(steps.back(), "8.SK");
    EXPECT_EQ(ProgramOptionItems("STEP", "5  1316").front(), "13.RP");
    EXPECT_EQ(ProgramOptionItems("STEP", "7  1-16").size(), 32u);
    EXPECT_TRUE(ProgramOptionItems("STEP", "0  NONE").empty());
    EXPECT_TRUE(ProgramOptionItems("STEP", "").empty());
    EXPECT_TRUE(ProgramOptionItems("HBLO", "3  1--8").empty());
}

TEST_F(ProgramRulesTest, ParsersOfTheWrite)
{
    // This reverses the step display: n.RP becomes 2n and n.SK becomes 2n+1, so 16.SK is 33. A
    // bare number, lower case or a step past 16 returns "-1".
    EXPECT_EQ(ParseStepOption("1.RP"), "2");
    EXPECT_EQ(ParseStepOption("16.SK"), "33");
    EXPECT_EQ(ParseStepOption("9"), "-1");
    EXPECT_EQ(ParseStepOption("1.rp"), "-1");
    EXPECT_EQ(ParseStepOption("17.RP"), "-1");

    // Each case gives the text, input type, decimals, unit and expected raw text. "-1" marks a
    // value out of range and "" an unsupported combination. For example, type 2 works in tenths up
    // to 500.0, so "500" becomes 5000 and "500.1" is refused.
    struct Holdback {
        const char* text;
        int inputType, dp, unit;
        const char* result;
    } holdbacks[] = {{"50.5", 2, 0, 0, "505"}, {"500", 2, 0, 0, "5000"}, {"500.1", 2, 0, 0, "-1"},
                     {"-0.1", 2, 0, 0, "-1"},  {"2.3", 2, 0, 0, "23"},   {"500", 20, 1, 0, "5000"},
                     {"500.1", 20, 1, 0, "-1"}, {"900", 20, 1, 1, "9000"}, {"90", 20, 2, 2, "9000"},
                     {"90.01", 20, 2, 2, "-1"}, {"12", 20, 0, 2, "12"},   {"9000", 20, 0, 1, "9000"},
                     {"5", 20, 4, 0, ""},       {"-5", 20, 4, 0, "-1"},   {"5", 20, 0, 3, ""}};
    for (const Holdback& h : holdbacks)
        EXPECT_EQ(ParseHoldbackLimit(h.text, h.inputType, h.dp, h.unit), h.result) << h.text << " type " << h.inputType;

    // The text is read as minutes.seconds, where the decimals are the seconds as written: "1.5" is
    // 1 minute 50 seconds, giving 110, and "1.05" gives 65. Seconds of 60 or more return "-1".
    const std::pair<const char*, const char*> mmss[] = {{"99.59", "5999"}, {"99.60", "-1"}, {"10.60", "-1"},
                                                        {"-1", "-1"},      {"1.5", "110"},  {"0.5", "50"},
                                                        {"5", "300"},      {"1.05", "65"},  {"1.15", "75"}};
    for (const auto& [in, out] : mmss) EXPECT_EQ(ParseMmSsToSeconds(in), out) << in;
    // Hours.minutes become a number times 100, so "1.5" gives 150. Minutes of 60 or more, or a
    // value of 100 or more, return "-1". More than two decimals throws instead.
    const std::pair<const char*, const char*> hhmm[] = {{"12.34", "1234"}, {"0.05", "5"}, {"12.60", "-1"},
                                                        {"100", "-1"},     {"1.5", "150"}, {"5", "500"}};
    for (const auto& [in, out] : hhmm) EXPECT_EQ(ParseDecimalTime(in), out) << in;
    EXPECT_THROW(ParseDecimalTime("1.234"), EConvertError) << "more than two decimals";
    EXPECT_THROW(ParseMmSsToSeconds("abc"), EConvertError);

    struct SetPoint {
        const char* text;
        int dp;
        const char* result;
    } setPoints[] = {{"100.0", 1, "20999"}, {"100.1", 1, "-1"}, {"12.5", 0, "20012"}, {"-12.5", 0, "19986"},
                     {"-0.05", 2, "19994"}, {"-0.5", 2, "19949"}, {"-0.05", 3, "19949"}, {"12.36", 1, "20122"},
                     {"0.29", 2, "20028"}, {"12.399999", 1, "20123"}, {"1.2399999", 2, "20123"}, {"5", 7, "20004"}};
    // The text is scaled by its decimals, 19999 is added, and the result is checked against the
    // bounds passed in, here 0 and 20999. "100.0" with 1 decimal is 1000 + 19999 = 20999, just at
    // the limit, while "100.1" is refused. "-0.05" with 2 decimals is -5, giving 19994.
    for (const SetPoint& s : setPoints) EXPECT_EQ(ParseSetPointRaw(s.text, s.dp, 0, 20999), s.result) << s.text;
    // -20000 would give raw -1, below the lower bound 0, so it is refused.
    EXPECT_EQ(ParseSetPointRaw("-20000", 0, 0, 65535), "-1");

    EXPECT_TRUE(IsNumberText("-12.5"));
    EXPECT_FALSE(IsNumberText(""));
    EXPECT_FALSE(IsNumberText("12:30"));
}

TEST_F(ProgramRulesTest, BackupImage)
{
    Registers r;
    r.Set(161, 3).Set(222, 0xBEEF);
    // The image carries the 124 register bytes at its front; every byte after them stays zero.
    const ProgramImage image = MakeProgramImage(r.bytes.data());
    EXPECT_EQ(image[1], 3);
    EXPECT_EQ(image[122], 0xBE);
    EXPECT_EQ(image[123], 0xEF);
    EXPECT_TRUE(std::all_of(image.begin() + 124, image.end(), [](unsigned char b) { return b == 0; }));

    // Any file that supplies the register bytes loads; what follows them does not matter.
    std::vector<unsigned char> file(image.begin(), image.end());
    // CheckProgramImage returns nothing for an accepted file and the reason for a refused one. A
    // changed byte past the registers, or a file of exactly 124 bytes, is still accepted.
    file[700] = 1;
    EXPECT_FALSE(CheckProgramImage(file));
    EXPECT_FALSE(CheckProgramImage(std::vector<unsigned char>(file.begin(), file.begin() + 124)));
    EXPECT_EQ(CheckProgramImage(std::vector<unsigned char>(file.begin(), file.begin() + 123)),
              "it holds 123 bytes, fewer than the 124 of the program registers");

    // The extension is appended unless the name already ends with it, compared case-sensitively,
    // so "PROG.PST" still gains ".pst".
    EXPECT_EQ(NameWithExtension("prog", ".pst"), "prog.pst");
    EXPECT_EQ(NameWithExtension("prog.pst", ".pst"), "prog.pst");
    EXPECT_EQ(NameWithExtension("prog.pst.old", ".pst"), "prog.pst.old");
    EXPECT_EQ(NameWithExtension("PROG.PST", ".pst"), "PROG.PST.pst");
    EXPECT_EQ(NameWithExtension("P1", ".txt"), "P1.txt");
}

}  // namespace
