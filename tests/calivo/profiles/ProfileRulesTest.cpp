// The Profiler Editor's rules on plain data: register texts, text-to-register conversions, the
// backup image with its checks and restore requests, and the text export.
#include <algorithm>
#include <gtest/gtest.h>

#include "calivo/catalogue/OptionCatalogue.h"
#include "calivo/common/ConvertError.h"
#include "calivo/common/NumberText.h"
#include "calivo/profiles/rules/ProfileRules.h"
#include "calivo/profiles/rules/ProgramRules.h"

namespace {

// Builds the option catalogue before each test, so that option lookups such as ProfileOptionText
// have their texts.
struct ProfileRulesTest : ::testing::Test {
    void SetUp() override { BuildOptionCatalogue(); }
};

// Stores the word big-endian: the high byte goes at `at`, the low byte after it. For example,
// 13700 = 0x3584 becomes 0x35 then 0x84.
void SetWord(ProfileImage& image, size_t at, int word)
{
    image[at] = static_cast<unsigned char>(word >> 8);
    image[at + 1] = static_cast<unsigned char>(word & 0xFF);
}

// A profile image of a Rumvel controller (3750) with SPLO -200.0 and SPHI 1370.0 at one
// decimal, STSP 35.0 and profile p's segments; segment types as given, END last.
ProfileImage Image(int profile, std::vector<int> types)
{
    // The image is value-initialised, so every byte not set below is 0.
    ProfileImage image{};
    SetWord(image, 20, 1);                 // DP
    // 65536 - 2000 = 63536 is the 16-bit form of -2000, that is -200.0 at one decimal.
    SetWord(image, 32, 65536 - 2000);      // SPLO
    SetWord(image, 34, 13700);             // SPHI
    // Word n sits at byte 2n, so the profile number is at byte 172 and STSP at byte 176.
    SetWord(image, 2 * 86, profile);
    SetWord(image, 2 * 88, 350);           // STSP
    SetWord(image, 196, 3750);
    image[199] = static_cast<unsigned char>(SegmentCountOfProfile(profile));
    for (size_t i = 0; i < types.size(); ++i) {
        unsigned char* r = SegmentRecord(image, static_cast<int>(i));
        // Within each 20-byte record, byte 1 holds the segment number and byte 3 the type. TGSP is
        // the word at offset 4 and FSP the word at offset 18.
        r[1] = static_cast<unsigned char>(i);
        r[3] = static_cast<unsigned char>(types[i]);
        SetWord(image, FirstSegmentRecord + 20 * i + 4, 1000);   // TGSP 100.0
        SetWord(image, FirstSegmentRecord + 20 * i + 18, 250);   // FSP 25.0
    }
    return image;
}

TEST_F(ProfileRulesTest, RegisterTexts)
{
    EXPECT_EQ(ProfileOptionText("STAR", 2), "2  STSP");
    EXPECT_EQ(ProfileOptionText("RMPU", 3), "3  1 HR");
    EXPECT_EQ(ProfileOptionText("P2EV", 10), "10  1010");
    EXPECT_EQ(ProfileOptionText("STAR", 5), "") << "a slot past the count is empty";
    EXPECT_EQ(ProfileOptionText("RMPU", 300), "????") << "a word past the slots is never looked up";
    // 65526 = 65536 - 10, read as a signed word.
    EXPECT_EQ(SignedRegisterValue(65526), -10);
    EXPECT_EQ(FormatScaledValue(-10, 1), "-1");
    EXPECT_EQ(FormatScaledValue(1234, 2), "12.34");
    EXPECT_EQ(FormatScaledValue(1234, 0), "1234");
    // FormatScaledValue drops trailing zeros: 1000 at 2 decimals is "10", and -10 at 1 decimal is
    // "-1". Decimals above 3 format as 3, as 1234 at 7 gives "1.234".
    EXPECT_EQ(FormatScaledValue(1000, 2), "10");
    EXPECT_EQ(FormatScaledValue(1234, 7), "1.234");
    for (auto [v, text] : std::initializer_list<std::pair<int, const char*>>{
             {0, "00.00"}, {5, "00.05"}, {45, "00.45"}, {130, "01.30"}, {1230, "12.30"}, {12345, "12.34"}})
        EXPECT_EQ(FormatProfileTime(v), text);

    const std::array<std::string, 9> dll = SegmentRowLabels(1);
    EXPECT_EQ(dll, (std::array<std::string, 9>{"SGTY", "", "", "P2EV", "HBTY", "DLLT", "", "", ""}));
    EXPECT_EQ(SegmentRowLabels(7), SegmentRowLabels(3));
    EXPECT_EQ(SegmentRowLabels(2)[6], "SEG");
    const std::array<std::string, 9> texts =
        SegmentTexts({1, 1, 1000, 30, 2, 1, 100, 4, 5, 250}, dll, 1);
    // The words here give type 1 a DLL option, a P2EV bit text of 0010, HBTY LO and a DLLT time of
    // 01.00. Rows with empty labels stay empty.
    EXPECT_EQ(texts, (std::array<std::string, 9>{"1  DLL", "", "", "2  0010", "1  LO", "01.00", "", "", ""}));
    EXPECT_EQ(SegmentTexts({0, 0, 1000, 30, 0, 0, 0, 0, 0, 0}, SegmentRowLabels(0), std::nullopt)[1], "????");
    // At one decimal, 65526 shows as -1, and the two unit words show as MM.SS and HH.MM texts.
    EXPECT_EQ(ProfileTexts({1, 10, 65526, 1, 0}, 1), (std::array<std::string, 4>{"10", "-1", "1  MM.SS", "0  HH.MM"}));
}

TEST_F(ProfileRulesTest, EditedTextsToRegisterValues)
{
    EXPECT_EQ(ParseOptionNumber("2  STSP"), 2);
    EXPECT_EQ(ParseOptionNumberBeforeBlank("12  1100"), 12);
    EXPECT_EQ(ParseProfileTime("01.30"), 130);
    EXPECT_EQ(ParseProfileTime("00.00"), 0);
    EXPECT_EQ(ParseProfileInteger("65535"), 65535);
    // A time needs two-digit pairs with no sign, so "1.30" and "-1.30" are refused as well as
    // empty or letter texts.
    for (const char* bad : {"", "1.30", "ab.cd", "-1.30"}) EXPECT_THROW(ParseProfileTime(bad), EConvertError) << bad;
    EXPECT_THROW(ParseOptionNumber(""), EConvertError);
    EXPECT_THROW(ParseProfileInteger("65536"), EConvertError);
    // 4000 at one decimal is 40000. As a signed 16-bit word that would read back negative, so it
    // is refused.
    EXPECT_THROW(ParseScaledValue("4000", 1), EConvertError) << "40000 would read back as a negative set point";
    EXPECT_THROW(ParseScaledValue("12", 4), EConvertError);
}

// Both editors scale a typed set point on its decimal text, never on a binary product (0.29 * 100
// is just below 29): the profile editor cuts toward zero at the controller's last decimal and
// sends the signed value as a 16-bit word; the program editor sends the value + 19999 and rounds
// half away from zero at whole degrees, so only its column for 0 decimals differs.
TEST_F(ProfileRulesTest, BothEditorsScaleTheTypedDecimalText)
{
    const struct {
        const char* text;
        int values[4];   // at 0, 1, 2 and 3 decimals
        int programWhole;   // the program editor at 0 decimals
    } cases[] = {
        {"0.29", {0, 2, 29, 290}, 0},
        {"12.36", {12, 123, 1236, 12360}, 12},
        {"-1.55", {-1, -15, -155, -1550}, -2},
        {"1.30", {1, 13, 130, 1300}, 1},
        {"-0.05", {0, 0, -5, -50}, 0},
        {"-1.5", {-1, -15, -150, -1500}, -2},
        {"-1.4", {-1, -14, -140, -1400}, -1},
        {"12.5", {12, 125, 1250, 12500}, 13},
    };
    for (const auto& c : cases) {
        for (int d = 0; d <= 3; ++d) {
            const int v = c.values[d];
            // A negative value is compared as its 16-bit word; for example, -155 becomes 65381.
            EXPECT_EQ(ParseScaledValue(c.text, d), v < 0 ? v + 65536 : v) << c.text << " at " << d << " decimals";
            const int program = d == 0 ? c.programWhole : v;
            // The program editor adds 19999. For "-1.55" at 0 decimals, it rounds to -2 and sends
            // "19997", while the profile editor cuts the same text to -1.
            EXPECT_EQ(ParseSetPointRaw(c.text, d, 0, 65535), IntToStr(program + 19999))
                << c.text << " at " << d << " decimals";
        }
    }
}

TEST_F(ProfileRulesTest, BackupSetPointChecks)
{
    ProfileImage image = Image(1, {0, 3});
    // An empty result means no complaint. With TGSP 100.0 and FSP 25.0, both are inside -200.0 to
    // 1370.0.
    EXPECT_FALSE(CheckSegmentSetPoints(image, 0));
    SetWord(image, FirstSegmentRecord + 4, 13700);   // TGSP = SPHI: bounds included
    EXPECT_FALSE(CheckSegmentSetPoints(image, 0));
    SetWord(image, FirstSegmentRecord + 4, 13701);
    EXPECT_EQ(CheckSegmentSetPoints(image, 0), "Segment 0 TGSP out of range ! Please Check SPLO or SPHI");
    // FSP -2001 is one step below SPLO -2000, so segment 1 is reported.
    SetWord(image, FirstSegmentRecord + 20 + 18, 65536 - 2001);
    EXPECT_EQ(CheckSegmentSetPoints(image, 1), "Segment 1 FSP out of range ! Please Check SPLO or SPHI");
    ProfileImage stsp = Image(1, {0});
    // STSP 20000 is 2000.0, above SPHI 1370.0.
    SetWord(stsp, 2 * 88, 20000);
    EXPECT_EQ(CheckSegmentSetPoints(stsp, 0), "Profiler STSP out of range ! Please Check SPLO or SPHI");
    SegmentRecord(stsp, 0)[3] = 1;   // a dwell segment is not checked
    EXPECT_FALSE(CheckSegmentSetPoints(stsp, 0));

    unsigned char record[20];
    // FillEndCopy copies an END record under the new number 9. Type 3 and the FSP low byte 250
    // stay, while TGSP is cleared: record[5] would hold 0xE8, the low byte of 1000.
    FillEndCopy(record, 9, SegmentRecord(Image(1, {3}), 0));
    EXPECT_EQ(record[1], 9);
    EXPECT_EQ(record[3], 3);
    EXPECT_EQ(record[19], 250);
    EXPECT_EQ(record[5], 0);
}

TEST_F(ProfileRulesTest, RestoreRequests)
{
    const ProfileImage image = Image(5, {0, 1, 2, 3, 7});
    auto starts = [](const std::vector<RegisterWrite>& writes) {
        std::vector<std::pair<int, size_t>> out;
        for (const RegisterWrite& w : writes) out.emplace_back(w.Start, w.Words.size());
        return out;
    };
    // There are 24 blocks of start and word count, written in this order; block {86, 5} appears
    // twice at the end.
    const std::vector<std::pair<int, size_t>> standard = {
        {4, 1},  {78, 1}, {8, 3},  {56, 3}, {12, 2}, {16, 2}, {22, 2}, {38, 2}, {52, 4}, {0, 3},  {5, 3},  {11, 1},
        {14, 2}, {18, 4}, {24, 7}, {33, 5}, {42, 8}, {51, 1}, {59, 6}, {66, 3}, {70, 8}, {80, 5}, {86, 5}, {86, 5}};
    EXPECT_EQ(starts(RestoreBlocks(image, false)), standard);
    std::vector<std::pair<int, size_t>> sivlan = standard;
    // With the flag set, block 8 becomes {38, 2} instead of {52, 4}, block 16 becomes {42, 2}
    // instead of {42, 8}, and block 19 becomes {59, 6} instead of {66, 3}.
    sivlan[8] = {38, 2};
    sivlan[16] = {42, 2};
    sivlan[19] = {59, 6};
    EXPECT_EQ(starts(RestoreBlocks(image, true)), sivlan);
    // Block 5 carries SPLO and SPHI exactly as Image wrote them.
    EXPECT_EQ(RestoreBlocks(image, false)[5].Words, (std::vector<std::uint16_t>{65536 - 2000, 13700}));

    // Every segment writes {91, 2} first, then a block that depends on its type. Type 0 writes
    // {93, 4}, 1 writes {95, 3}, 2 writes {98, 2} and END writes {99, 2}. Type 7 writes nothing
    // further.
    EXPECT_EQ(starts(RestoreSegmentWrites(image, 0)), (std::vector<std::pair<int, size_t>>{{91, 2}, {93, 4}}));
    EXPECT_EQ(RestoreSegmentWrites(image, 0)[0].Words, (std::vector<std::uint16_t>{0, 0}));
    EXPECT_EQ(starts(RestoreSegmentWrites(image, 1)), (std::vector<std::pair<int, size_t>>{{91, 2}, {95, 3}}));
    EXPECT_EQ(starts(RestoreSegmentWrites(image, 2)), (std::vector<std::pair<int, size_t>>{{91, 2}, {98, 2}}));
    EXPECT_EQ(starts(RestoreSegmentWrites(image, 3)), (std::vector<std::pair<int, size_t>>{{91, 2}, {99, 2}}));
    // The END segment's second write ends with its FSP 250.
    EXPECT_EQ(RestoreSegmentWrites(image, 3)[1].Words, (std::vector<std::uint16_t>{0, 250}));
    EXPECT_EQ(starts(RestoreSegmentWrites(image, 4)), (std::vector<std::pair<int, size_t>>{{91, 2}}));
}

TEST_F(ProfileRulesTest, RestoreRefusesFilesBeforeAnythingIsWritten)
{
    auto bytes = [](const ProfileImage& image) { return std::vector<unsigned char>(image.begin(), image.end()); };
    const std::vector<unsigned char> five = bytes(Image(5, {0, 1, 3}));
    // 3799 shares its hundreds with the image's 3750, and profile 6 has the same segment count as
    // 5, so the file is accepted.
    EXPECT_FALSE(CheckRestoreImage(five, 1500, 3799, 6)) << "same hundreds, same segment count";
    struct Case {
        std::vector<unsigned char> file;
        std::uintmax_t size;
        int code, profile;
        const char* text;
    } cases[] = {
        {five, 1500, 3850, 6, "You selected a mismatched file!"},
        {five, 1500, 3750, 2, "You selected a mismatched Profiler_No!"},
        {five, 1500, 3750, 0, "You selected a mismatched Profiler_No!"},
        {std::vector<unsigned char>(five.begin(), five.begin() + 300), 300, 3750, 5,
         "The file is not a profile backup: it holds 300 bytes, a profile backup holds 1500."},
        {five, 4000, 3750, 5, "The file is not a profile backup: it holds 4000 bytes, a profile backup holds 1500."},
    };
    for (const Case& c : cases) {
        const std::optional<RestoreRefusal> r = CheckRestoreImage(c.file, c.size, c.code, c.profile);
        ASSERT_TRUE(r) << c.text;
        EXPECT_EQ(r->Text, c.text);
        EXPECT_EQ(r->Caption, "FAILED!");
    }
    // A type above 3 does not refuse the file.
    EXPECT_FALSE(CheckRestoreImage(bytes(Image(5, {0, 9, 3})), 1500, 3750, 5)) << "a type above 3 is restored as SGNO and SGTY";
    ProfileImage far = Image(5, {0, 3});
    SetWord(far, FirstSegmentRecord + 4, 20000);
    // The restore check also runs the set-point check and returns its text.
    EXPECT_EQ(CheckRestoreImage(bytes(far), 1500, 3750, 5)->Text, "Segment 0 TGSP out of range ! Please Check SPLO or SPHI");
}

TEST_F(ProfileRulesTest, TextExport)
{
    // Segment 0 is END, so the listing stops after that one segment.
    ProfileImage image = Image(1, {3, 0, 0});
    // DLAY 130 shows as "01.30" in the global data.
    SetWord(image, 2 * 82, 130);     // DLAY
    SetWord(image, 2 * 88, 65526);   // STSP -1.0
    SetWord(image, 2 * 89, 1);
    const std::vector<std::string> lines = ProfileTextLines(image, 1);
    const std::vector<std::string> expected = {
        "PROFILE 1 SETTING DATA", " ", "[GLOBAL DATA]", "STAR=0(PV)", "END=0(FSP)", "DLAY=01.30(Delay Time)",
        "PFR=0(Continue)", "HBT=00.00(Holdback wait time)", " ", "[PROFILE DATA]", "PROF=1(Profile No)",
        "HBBD=0(Holdback band)", "STSP=-1(Start Set point)", "RMPU=1(Minutes.Seconds)", "DLLU=0(Hours.Minutes)", " ",
        "[SEGMENT DATA]", " ", "SGNO=0", "SGTY=END", "CYCL=0", "FSP=25", ""};
    EXPECT_EQ(lines, expected) << "the listing ends with the first END segment";

    ProfileImage noEnd = Image(1, {0, 7, 1, 2});
    for (int i = 4; i < 16; ++i) SegmentRecord(noEnd, i)[3] = 7;
    const std::vector<std::string> all = ProfileTextLines(noEnd, 1);
    // With no END among the 16 listed records, each record closes with one empty line, giving 16
    // in all.
    EXPECT_EQ(std::count(all.begin(), all.end(), ""), 16) << "every segment ends with an empty line";
    // The header takes 18 lines and segment 0 of type 0 takes 7. Segment 1, of type 7, is a single
    // empty line, so SGNO=2 lands at index 26.
    EXPECT_EQ(all[18 + 7 + 1], "SGNO=2") << "a segment of unknown type has nothing but its empty line";
    EXPECT_EQ(all[18], "SGNO=0");
    EXPECT_EQ(all[20], "TGSP=100");
    EXPECT_EQ(all[23], "HBTY=0(OFF)");

    // A segment count above what the image holds lists the 65 records there are and no more.
    ProfileImage full{};
    // A count of 200 exceeds MaxSegmentRecords. The listing is 18 header lines plus 7 lines for
    // each of the 65 type-0 records.
    full[199] = 200;
    for (int i = 0; i < MaxSegmentRecords; ++i) SegmentRecord(full, i)[1] = static_cast<unsigned char>(i);
    const std::vector<std::string> bounded = ProfileTextLines(full, 9);
    ASSERT_EQ(bounded.size(), 18u + 65u * 7u);
    EXPECT_EQ(bounded[bounded.size() - 7], "SGNO=64");
    EXPECT_EQ(bounded.back(), "");
}

}  // namespace
