#include "calivo/common/NumberText.h"

#include "calivo/common/ConvertError.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view SkipLeadingBlanks(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    return text.substr(i);
}

// Index of the first character at or after `from` that is not a digit.
std::size_t SkipDigits(std::string_view text, std::size_t from)
{
    while (from < text.size() && IsDigit(text[from]))
        ++from;
    return from;
}

bool ParseInt(std::string_view text, int& value)
{
    std::string_view s = SkipLeadingBlanks(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || SkipDigits(s, 0) != s.size())
        return false;
    // Parse the magnitude wide so that "-2147483648" is accepted and nothing overflows.
    std::uint64_t magnitude = 0;
    const auto result = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (result.ec != std::errc() || result.ptr != s.data() + s.size())
        return false;
    const std::uint64_t limit = negative ? 2147483648ULL : 2147483647ULL;
    if (magnitude > limit)
        return false;
    const std::int64_t signedValue = negative ? -static_cast<std::int64_t>(magnitude)
                                              : static_cast<std::int64_t>(magnitude);
    value = static_cast<int>(signedValue);
    return true;
}

bool ParseFloat(std::string_view text, double& value)
{
    std::string_view s = SkipLeadingBlanks(text);
    // from_chars reads a '-' itself but no '+'.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-')
            return false;
    }
    // Check the whole shape first: from_chars would also take "inf", "nan" and stop early at
    // garbage, and the class library accepts neither.
    std::size_t i = (!s.empty() && s.front() == '-') ? 1 : 0;
    const std::size_t intStart = i;
    i = SkipDigits(s, i);
    std::size_t mantissaDigits = i - intStart;
    if (i < s.size() && s[i] == '.') {
        const std::size_t fracStart = i + 1;
        i = SkipDigits(s, fracStart);
        mantissaDigits += i - fracStart;
    }
    if (mantissaDigits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t expStart = i + 1;
        if (expStart < s.size() && (s[expStart] == '+' || s[expStart] == '-'))
            ++expStart;
        i = SkipDigits(s, expStart);
        if (i == expStart)
            return false;
    }
    if (i != s.size())
        return false;
    double parsed = 0.0;
    const auto result =
        std::from_chars(s.data(), s.data() + s.size(), parsed, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != s.data() + s.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// 10^places and its inverse for 0 to 3 places; the inverse factors are held in extended
// precision and the product rounded to double once.
constexpr double PowersOfTen[] = {1.0, 10.0, 100.0, 1000.0};
constexpr long double InversePowersOfTen[] = {1.0L, 0.1L, 0.01L, 0.001L};

double ScaleDown(double value, int places)
{
    return static_cast<double>(static_cast<long double>(value) * InversePowersOfTen[places]);
}

std::string PairText(std::int32_t value, std::int32_t unit)
{
    if (value == 0)
        return "00.00";
    const std::int32_t high = value / unit;
    const std::int32_t low = value % unit;
    std::string text;
    if (high == 0)
        text = "00";
    else if (high < 10)
        text = "0" + IntToStr(high);
    else
        text = IntToStr(high);
    if (low == 0)
        text += ".00";
    else if (low < 10)
        text += ".0" + IntToStr(low);
    else
        text += "." + IntToStr(low);
    return text;
}

}  // namespace

std::string FloatToStr(double value)
{
    if (!std::isfinite(value))
        return std::string(UnshowableValueText);
    if (value == 0.0)
        return "0";

    // 15 significant digits, correctly rounded: "[-]d.dddddddddddddde[+-]dd".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific, 14);
    std::string_view s(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const bool negative = s.front() == '-';
    if (negative)
        s.remove_prefix(1);
    const std::size_t e = s.find('e');
    std::string digits;
    digits += s[0];
    digits += s.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string_view exponentText = s.substr(e + 1);
    if (!exponentText.empty() && exponentText.front() == '+')
        exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    std::string text = negative ? "-" : "";
    if (exponent >= 15 || exponent < -5) {
        text += digits[0];
        if (digits.size() > 1) {
            text += '.';
            text += digits.substr(1);
        }
        text += 'E';
        text += IntToStr(exponent);
    } else if (exponent >= 0) {
        const std::size_t integerDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= integerDigits) {
            text += digits;
            text.append(integerDigits - digits.size(), '0');
        } else {
            text += digits.substr(0, integerDigits);
            text += '.';
            text += digits.substr(integerDigits);
        }
    } else {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    }
    return text;
}

int StrToInt(std::string_view text)
{
    int value = 0;
    if (!ParseInt(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

double StrToFloat(std::string_view text)
{
    double value = 0.0;
    if (!ParseFloat(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return value;
}

bool TryStrToInt(std::string_view text, int& value)
{
    return ParseInt(text, value);
}

bool TryStrToFloat(std::string_view text, double& value)
{
    return ParseFloat(text, value);
}

bool RoundsUp(std::string_view numberText)
{
    std::size_t i = 0;
    while (i < numberText.size() && (IsDigit(numberText[i]) || numberText[i] == '-'))
        ++i;
    // i is the separator; the character after it decides.
    if (i + 1 >= numberText.size())
        return false;
    return numberText[i + 1] > '4';
}

double RoundToPlaces(double value, int places)
{
    if (places < 0 || places > 3)
        return value;
    const double x = places == 0 ? value : value * PowersOfTen[places];
    if (!std::isfinite(x))
        return x;
    const std::string text = FloatToStr(x);
    double whole = 0.0;
    if (text.find('E') != std::string::npos) {
        // Exponent texts: a negative exponent means |x| < 0.00001, which rounds to 0; a positive
        // one has more than 15 integer digits and no fraction, so the text is the whole number.
        whole = text.find("E-") != std::string::npos ? 0.0 : StrToFloat(text);
    } else if (text.find('.') == std::string::npos) {
        // The 15-digit text is whole: it is the rounded value, even where x lies a hair below
        // or above it (114.99999999999999 reads "115").
        whole = StrToFloat(text);
    } else {
        const bool up = RoundsUp(text);
        if (x > 0)
            whole = up ? std::ceil(x) : std::floor(x);
        else
            whole = up ? std::floor(x) : std::ceil(x);
    }
    return places == 0 ? whole : ScaleDown(whole, places);
}

std::string RoundedText(double value, int places)
{
    return FloatToStr(RoundToPlaces(value, places));
}

std::string FormatWhole(std::string_view valueText)
{
    const double value = StrToFloat(valueText);
    // Fixed notation of a double needs at most 309 integer digits and a sign.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
    std::string text(buffer, result.ptr);
    if (text == "-0")
        text = "0";
    return text;
}

void RescaleDecimalText(std::string_view valueText, int decimals, std::string& output)
{
    const double value = StrToFloat(valueText);
    if (decimals == -1)
        output = FloatToStr(value * 10.0);
    else if (decimals >= 0 && decimals <= 3)
        output = FloatToStr(decimals == 0 ? value : ScaleDown(value, decimals));
}

std::string FormatMinutesSeconds(std::int32_t seconds)
{
    return PairText(seconds, 60);
}

std::string FormatHoursMinutes(std::int32_t value)
{
    return PairText(value, 100);
}

std::int64_t TruncatedScaledValue(std::string_view text, int places)
{
    StrToFloat(text);   // the same texts are numbers here as everywhere else
    std::string_view s = SkipLeadingBlanks(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // All digits of the mantissa, and the power of ten that the last of them stands for.
    std::string digits;
    long long exponent = places;
    std::size_t i = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i)
        digits += s[i];
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && IsDigit(s[i]); ++i) {
            digits += s[i];
            --exponent;
        }
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::string_view e = s.substr(i + 1);
        const bool down = !e.empty() && e.front() == '-';
        if (!e.empty() && (e.front() == '+' || e.front() == '-'))
            e.remove_prefix(1);
        // Far beyond any significant exponent; keeps the sum below from overflowing.
        long long power = 0;
        for (char c : e)
            power = std::min(power * 10 + (c - '0'), 100000LL);
        exponent += down ? -power : power;
    }
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    digits.erase(0, first);
    if (exponent < 0) {
        const auto dropped = static_cast<std::size_t>(-exponent);
        digits.erase(digits.size() - std::min(dropped, digits.size()));
    } else if (exponent > 0) {
        digits.append(static_cast<std::size_t>(std::min(exponent, 100LL)), '0');
    }
    // Up to 18 digits always fit; more saturate at 10^18.
    std::int64_t magnitude = 1000000000000000000LL;
    if (digits.size() <= 18) {
        magnitude = 0;
        for (char c : digits)
            magnitude = magnitude * 10 + (c - '0');
    }
    return negative ? -magnitude : magnitude;
}
