#pragma once

// Number texts: every value the program shows in a grid, reads back from a grid or stores in a
// parameter file travels as a text. The conversions here are the single place where numbers
// become texts and texts become numbers, so that the decoders, validators, encoders and file
// commands all read what the others wrote.
//
// All conversions use '.' as the decimal separator whatever the C library's locale is (Qt sets
// it from the user's environment at start-up, and a German desktop would otherwise turn
// "12.3" into "12,3" on one side and refuse it on the other).
//
// Display rounding is decided on the 15-digit text of a value, not on its binary value: the
// text is what the user sees and what a parameter file holds, so 1.15 at two places shows
// "1.15" even though 1.15 * 100 is 114.99999999999999 in binary.

#include <charconv>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

// What a cell shows for a value that has no sound text: a scaling pair the controller's
// settings point outside of, an overflow, a record index outside the table. It is not a number,
// so a validator that meets it refuses the page instead of writing it.
inline constexpr std::string_view UnshowableValueText = "????";

// Real to text: general format with at most 15 significant digits, trailing zeros of the
// fraction and a bare trailing separator dropped ("12", "12.3", "-0.1", "100.00152590219").
// Magnitudes below 0.00001 or with more than 15 integer digits use exponent notation ("1E-6",
// "1.5E20"). Negative zero reads "0"; infinities and NaN give UnshowableValueText.
std::string FloatToStr(double value);

// Integer to text: plain decimal, leading minus sign, no leading zeros.
template <std::integral T>
std::string IntToStr(T value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Strict text to number, as the class library's conversions: blanks may precede the number,
// nothing may follow it, and an empty or blank text is not a number. Failures throw
// EConvertError ("'abc' is not a valid integer value" / "... floating point value").
//   integer: [blanks] [+|-] digits, within the signed 32-bit range;
//   real:    [blanks] [+|-] digits [. [digits]] | . digits, then optionally e|E [+|-] digits,
//            finite (1E400 is refused). "inf", "nan", hexadecimal and ',' are not numbers.
int StrToInt(std::string_view text);
double StrToFloat(std::string_view text);

// The same conversions for code that must not throw: false (value unchanged) on failure.
bool TryStrToInt(std::string_view text, int& value);
bool TryStrToFloat(std::string_view text, double& value);

// True when the first fractional digit of a number text is 5 or more. The leading characters
// that are digits or '-' are skipped; the character after the next one (the separator) decides.
// A text without a separator, or ending at it, has no fractional digit and gives false.
bool RoundsUp(std::string_view numberText);

// Display rounding of a value to `places` decimal places (0 to 3), halves away from zero,
// decided on the 15-digit text of value * 10^places. Where that text is whole it already is
// the rounded value (1.15 at two places: 114.99999999999999 reads "115" and gives 1.15).
// The result is scaled back with the factors 0.1, 0.01, 0.001 in extended precision.
// Any other count of places returns the value unchanged; an overflow gives infinity.
double RoundToPlaces(double value, int places);

// FloatToStr(RoundToPlaces(value, places)).
std::string RoundedText(double value, int places);

// The value of the text rounded to a whole number as "%.0f" does it: an exact half goes to the
// even neighbour ("12.5" gives "12", "13.5" gives "14"). Throws EConvertError.
std::string FormatWhole(std::string_view valueText);

// Writes the number text of value * 10^-decimals into `output` for decimals -1 to 3 (factors
// 10, 1, 0.1, 0.01, 0.001, the last three in extended precision). Any other count writes
// nothing, so `output` keeps what it held. Throws EConvertError for a text that is not a number.
void RescaleDecimalText(std::string_view valueText, int decimals, std::string& output);

// The number a text states times 10^places, truncated toward zero, worked out on the text's
// decimal digits rather than on a binary value: "0.29" at two places is 29 (0.29 * 100 is
// 28.999999999999996 in binary), "12.36" at one place 123, "-1.55" at one place -15. The text
// must be a number as StrToFloat takes it (else EConvertError); places may be negative.
// Magnitudes beyond 10^18 saturate, so a caller's range check refuses them.
std::int64_t TruncatedScaledValue(std::string_view text, int places);

// "MM.SS" of a count of seconds: 0 gives "00.00", 75 gives "01.15", 6005 gives "100.05".
// Negative counts are not clamped; each part follows the same rules (-75 gives "0-1.0-15").
std::string FormatMinutesSeconds(std::int32_t seconds);

// "HH.MM" of a value whose hundreds are hours and whose last two digits are minutes:
// 905 gives "09.05", 1230 gives "12.30", 7 gives "00.07".
std::string FormatHoursMinutes(std::int32_t value);
