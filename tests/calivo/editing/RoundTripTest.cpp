// Encoding what a decoder shows gives back the register it showed: encode(decode(v)) = v for the
// registers of families C, E and F, except where the display is many-to-one by design (a sensor
// value carried in tenths but shown in whole units, the "-1" break value, option rows, reserved
// rows). The decoders are composed here from the formatting module, step by step as the register
// decoders apply it, so the property holds against the display rules themselves.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calivo/common/FormatState.h"
#include "calivo/common/NumberText.h"
#include "calivo/common/ParameterFile.h"
#include "calivo/common/RegisterFormat.h"
#include "calivo/common/RegisterImages.h"
#include "calivo/editing/Encoders.h"
#include "tests/calivo/editing/ValidationPages.h"

namespace {

const std::vector<int> SampleWords = {0,     1,     5,     9,     10,    99,    100,   123,   229,
                                      230,   999,   1234,  9959,  9999,  19989, 19998, 19999, 20000,
                                      20001, 32767, 32768, 45535, 45536, 65526, 65534, 65535};

void SetWord(std::array<std::uint8_t, 300>& image, int reg, int word)
{
    image[static_cast<std::size_t>(reg) * 2] = static_cast<std::uint8_t>(word >> 8);
    image[static_cast<std::size_t>(reg) * 2 + 1] = static_cast<std::uint8_t>(word & 0xFF);
}

void SetWord(std::array<std::uint8_t, 400>& image, int reg, int word)
{
    image[static_cast<std::size_t>(reg) * 2] = static_cast<std::uint8_t>(word >> 8);
    image[static_cast<std::size_t>(reg) * 2 + 1] = static_cast<std::uint8_t>(word & 0xFF);
}

int Word(int encoded)
{
    return encoded & 0xFFFF;
}

// ---- Family C -----------------------------------------------------------------------------

// The VALUE text of family C record r for a raw word, or nothing where the display is
// many-to-one (whole units of a tenths value) or empty (no decimal class).
std::optional<std::string> DecodeC(int record, int raw)
{
    const int rangeLow = StrToInt(FloatToStr(ParameterTable[static_cast<std::size_t>(record)].RangeLow));
    const int decimals = DecimalClassOfParameter(record);
    std::string text;
    RescaleDecimalText(IntToStr(rangeLow + raw), decimals, text);
    if (WholeNumberFlag == 1 || text.empty())
        return std::nullopt;
    return text;
}

TEST(RoundTrip, FamilyCRegistersReadBackAsTheyWere)
{
    ASSERT_TRUE(LoadDefaultTable("Morvik"));
    struct Settings {
        int In1, In2, PvMode, AoFn, Dp1, Dp2, A1, A2, Model;
    };
    const Settings settings[] = {
        {1, 0, 0, 0, 1, 0, 0, 0, 600},    // sensor with one decimal
        {11, 2, 0, 1, 0, 1, 8, 9, 400},   // linear inputs
        {11, 2, 1, 4, 2, 3, 0, 8, 600},
        {12, 3, 1, 5, 3, 2, 10, 11, 400},
        {1, 1, 2, 7, 2, 0, 9, 8, 600},    // current transformer on input 2
    };
    int checked = 0;
    for (const Settings& s : settings) {
        FamilyCSettings = {s.In1, s.In2, s.PvMode, s.AoFn, s.Dp1, s.Dp2, s.A1, s.A2, s.Model};
        for (int record = 1; record <= 74; ++record) {
            const int decimals = DecimalClassOfParameter(record);
            const double rangeLow = ParameterTable[static_cast<std::size_t>(record)].RangeLow;
            for (int raw : SampleWords) {
                const auto text = DecodeC(record, raw);
                if (!text) continue;
                const int word = FamilyCRegisterValue(ScaleByDecimalPoint(decimals, StrToFloat(*text)), rangeLow);
                EXPECT_EQ(word, raw) << "record " << record << " raw " << raw << " text " << *text;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 5000);
}

// ---- Family E -----------------------------------------------------------------------------

std::optional<std::string> DecodeE(int reg, int raw)
{
    const int value = raw > 32767 ? raw - 65536 : raw;
    std::string text;
    RescaleDecimalText(IntToStr(value), DecimalClassOfParameter2(reg), text);
    if (reg >= 124 && reg <= 126) {
        // Hours and minutes are never negative; a negative word shows no number.
        if (value < 0) return std::nullopt;
        text = FormatHoursMinutes(StrToInt(text));
    }
    return text;
}

TEST(RoundTrip, FamilyERegistersReadBackAsTheyWere)
{
    int checked = 0;
    for (int dp : {0, 1, 2, 3, 5}) {
        ClearRegisterImages();
        SetWord(RegisterImageE, 10, dp);
        const auto textOf = [dp](int reg, int raw) { return reg == 10 ? *DecodeE(10, dp) : DecodeE(reg, raw).value_or(""); };
        for (int reg = 0; reg <= 134; ++reg) {
            for (int raw : reg == 10 ? std::vector<int>{dp} : SampleWords) {
                const auto text = DecodeE(reg, raw);
                if (!text) continue;
                const int encoded = EncodeFamilyEValue(reg, [&](int p) { return p == reg ? *text : textOf(p, 0); });
                EXPECT_EQ(Word(encoded), raw) << "register " << reg << " raw " << raw << " dp " << dp << " text "
                                              << *text;
                ++checked;
            }
        }
    }
    ClearRegisterImages();
    EXPECT_GT(checked, 15000);
}

// ---- Family F -----------------------------------------------------------------------------

struct FamilyFImage {
    int InputType;
    int Dp;
    int Reg17;
};

// The VALUE text of family F register n for a raw word, with the image's settings, or nothing
// where the display has no number (no class, a reserved row) or is many-to-one ("-1").
std::optional<std::string> DecodeF(int reg, int raw, const FamilyFImage& image)
{
    const ParameterRecord& record = ParameterTable[static_cast<std::size_t>(reg) + 1];
    if (record.NameString() == "RESERVED")
        return std::nullopt;
    const int value = record.RangeLow == -19999 ? raw - 19999 : raw;
    const int decimals = DecimalClassOfParameter4(reg);
    if (IsMinutesSecondsRegisterF(reg))
        return value < 0 ? std::nullopt : std::optional<std::string>(FormatMinutesSeconds(value));
    std::string text;
    RescaleDecimalText(IntToStr(value), decimals, text);
    if (text.empty())
        return std::nullopt;
    const bool grid22 = reg <= 26;
    const bool grid23 = reg >= 27 && reg <= 53;
    if (grid22 && record.NameString() == "O1FT") {
        if (StrToFloat(text) == -0.1) text = "BPLS";
        const std::string reg17 = DecodeF(17, image.Reg17, image).value_or("");
        if (reg17 == "0" && text == FloatToStr(0.1)) text = "1";
    }
    if (grid23 && record.NameString() == "O2FT" && StrToFloat(text) == -0.1)
        text = "BPLS";
    // "-1" is the break value of the code-5 registers: it and "-0.1" encode alike.
    if (FormatCodeTableF[static_cast<std::size_t>(reg)] == 5 && text == "-1")
        return std::nullopt;
    return text;
}

TEST(RoundTrip, FamilyFRegistersReadBackAsTheyWere)
{
    ASSERT_TRUE(LoadDefaultTable("Zendra"));
    int checked = 0;
    for (int inputType : {3, 16}) {
        for (int dp : {0, 1, 2, 3, 5}) {
            const FamilyFImage image{inputType, dp, 50};
            ClearRegisterImages();
            SetWord(RegisterImageF, 8, inputType);
            SetWord(RegisterImageF, 10, dp);
            SetWord(RegisterImageF, 17, image.Reg17);
            const auto settingText = [&](int p) -> std::string {
                const int raw = p == 8 ? inputType : p == 10 ? dp : p == 17 ? image.Reg17 : 0;
                return DecodeF(p, raw, image).value_or("");
            };
            for (int reg = 0; reg <= 155; ++reg) {
                if (reg == 8 || reg == 10 || reg == 17) continue;
                // Output 1's fault value reads the proportional band, which this setting leaves
                // without a number.
                if (reg == 22 && settingText(17).empty()) continue;
                for (int raw : SampleWords) {
                    const auto text = DecodeF(reg, raw, image);
                    if (!text) continue;
                    const int encoded = EncodeFamilyFValue(
                        reg, [&](int p) { return p == reg ? *text : settingText(p); }, ParameterTable);
                    EXPECT_EQ(Word(encoded), raw) << "register " << reg << " raw " << raw << " input " << inputType
                                                  << " dp " << dp << " text " << *text;
                    ++checked;
                }
            }
        }
    }
    ClearRegisterImages();
    EXPECT_GT(checked, 20000);
}

TEST(RoundTrip, FamilyFOnOffOutputFaultTakesZeroAndOne)
{
    ASSERT_TRUE(LoadDefaultTable("Zendra"));
    ASSERT_EQ(ParameterTable[23].NameString(), "O1FT");
    const FamilyFImage image{3, 1, 0};
    ClearRegisterImages();
    SetWord(RegisterImageF, 8, image.InputType);
    SetWord(RegisterImageF, 10, image.Dp);
    for (int raw : {19999, 20000}) {
        const auto text = DecodeF(22, raw, image);
        ASSERT_TRUE(text);
        const int encoded = EncodeFamilyFValue(
            22, [&](int p) { return p == 22 ? *text : p == 17 ? std::string("0") : std::string("3"); },
            ParameterTable);
        EXPECT_EQ(Word(encoded), raw) << *text;
    }
    ClearRegisterImages();
}

}  // namespace
