#pragma once
// The ramp/soak profiles of the profile models: the register window (global registers 80-84,
// profile registers 86-90 behind the profile selector 86, segment registers 91-100 behind the
// segment selector 91), the display texts, the conversions of edited texts back to register
// values, the 1500-byte profile backup image and the text export. Plain data in and out; the
// Profiler Editor window glues them to its grids, the register link and the file dialogs.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---- Register window ------------------------------------------------------------------------

inline constexpr int ProfileDecimalsRegister = 10;
inline constexpr int GlobalFirstRegister = 80;    // STAR END DLAY PFR HBT
inline constexpr int ProfileRegister = 86;        // PROF, then HBBD STSP RMPU DLLU
inline constexpr int SegmentRegister = 91;        // SGNO, then SGTY ... FSP
inline constexpr int ProfileModelRegister = 140;

// Segments of profile n: 16 for profiles 1-4, 32 for 5-7, 64 for 8 and 9; 0 for any other n.
int SegmentCountOfProfile(int n);

// Entries of the family E option table that serve the window, by the row's label; -1 when the
// label has no list.
int ProfileOptionEntry(std::string_view label);

// The text of slot `value` of the option entry for `label`; "" for an empty slot and the
// placeholder of an unshowable value for a value past the entry's slots.
std::string ProfileOptionText(std::string_view label, int value);

// A word above 32767 stands for word - 65536.
int SignedRegisterValue(int word);
// v as text with d decimals: 0 the integer, 1 and 2 v × 0.1 and × 0.01, any other d v × 0.001.
std::string FormatScaledValue(int value, int decimals);
// Decimal HHMM as "HH.MM"; from 10000 on only the first four digits count.
std::string FormatProfileTime(int value);

// The labels of the segment grid's nine rows for a segment type (0 RAMP, 1 DLL, 2 JUMP, any
// other value END); an empty label marks a row the type does not use.
std::array<std::string, 9> SegmentRowLabels(int segmentType);
inline const std::array<const char*, 9> SegmentMnemonics = {"SGTY", "TGSP", "RTRR", "P2EV", "HBTY",
                                                            "DLLT", "SEG",  "CYCL", "FSP"};
inline const std::array<const char*, 5> GlobalMnemonics = {"STAR", "END", "DLAY", "PFR", "HBT"};
inline const std::array<const char*, 4> ProfileMnemonics = {"HBBD", "STSP", "RMPU", "DLLU"};

// The VALUE texts of the three groups from their registers (words in register order).
std::array<std::string, 5> GlobalTexts(const std::array<std::uint16_t, 5>& words80);
// Registers 86-90; decimals absent when register 10 could not be read (STSP then unshowable).
std::array<std::string, 4> ProfileTexts(const std::array<std::uint16_t, 5>& words86, std::optional<int> decimals);
// Registers 91-100 under the row labels of the segment type: a row without label is "".
std::array<std::string, 9> SegmentTexts(const std::array<std::uint16_t, 10>& words91,
                                        const std::array<std::string, 9>& labels, std::optional<int> decimals);

// ---- Edited texts to register values --------------------------------------------------------
// Each throws EConvertError, with a message that names the text, for a text that does not
// convert or whose register word would fall outside 0 to 65535.

// The first character as the option number (STAR, END, PFR, RMPU, DLLU, SGTY, HBTY).
int ParseOptionNumber(std::string_view text);
// The number before the first blank (P2EV: "12  1100" is 12).
int ParseOptionNumberBeforeBlank(std::string_view text);
// "HH.MM" as HHMM from characters 1-2 and 4-5.
int ParseProfileTime(std::string_view text);
// A whole number (HBBD, SEG, CYCL).
int ParseProfileInteger(std::string_view text);
// A set point with d decimals (0 to 3), the typed decimal text cut toward zero at the last
// decimal, negative values as 16-bit two's complement. Any other d is refused.
int ParseScaledValue(std::string_view text, int decimals);

// ---- Backup image -------------------------------------------------------------------------

inline constexpr std::size_t ProfileImageSize = 1500;
inline constexpr std::size_t SegmentRecordSize = 20;
inline constexpr std::size_t FirstSegmentRecord = 200;
// The segment records that fit behind the first (65; a profile has at most 64).
inline constexpr int MaxSegmentRecords = static_cast<int>((ProfileImageSize - FirstSegmentRecord) / SegmentRecordSize);
using ProfileImage = std::array<unsigned char, ProfileImageSize>;

// Record i of an image (20 bytes: registers 91 to 100).
inline unsigned char* SegmentRecord(ProfileImage& image, int i) { return image.data() + FirstSegmentRecord + SegmentRecordSize * static_cast<size_t>(i); }
inline const unsigned char* SegmentRecord(const ProfileImage& image, int i)
{
    return image.data() + FirstSegmentRecord + SegmentRecordSize * static_cast<size_t>(i);
}
// Word r (a register 0 to 90) of the image.
int ImageRegister(const ProfileImage& image, int reg);

// Fills record i as an END segment behind the first END segment `end` (its CYCL and FSP).
void FillEndCopy(unsigned char* record, int i, const unsigned char* end);

// A segment record's set points checked against SPLO..SPHI (bounds included), as the backup
// does: the message that stops it, or nothing.
std::optional<std::string> CheckSegmentSetPoints(const ProfileImage& image, int i);

// One write request: start register and words.
struct RegisterWrite {
    int Start = 0;
    std::vector<std::uint16_t> Words;
    bool operator==(const RegisterWrite&) const = default;
};
// The global and profile blocks a restore writes from an image, in order: the standard list,
// or the Sivlan list (model code hundreds 38) that repeats two blocks.
std::vector<RegisterWrite> RestoreBlocks(const ProfileImage& image, bool sivlan);
// The one or two requests that restore segment record i (SGNO and SGTY, then by type; a type
// above 3 has no fields to send).
std::vector<RegisterWrite> RestoreSegmentWrites(const ProfileImage& image, int i);

// Why a file cannot be restored into profile n of a controller of `controllerCode`, or nothing:
// it must be 1500 bytes, of a model of the same hundreds, of a profile with n's segment count,
// with its set points up to the first END segment inside its own SPLO..SPHI.
struct RestoreRefusal {
    std::string Text;
    std::string Caption;
};
std::optional<RestoreRefusal> CheckRestoreImage(const std::vector<unsigned char>& file, std::uintmax_t fileSize,
                                                int controllerCode, int n);


// ---- Text export ----------------------------------------------------------------------------

// The lines of the export of profile n (without line ends).
std::vector<std::string> ProfileTextLines(const ProfileImage& image, int n);
