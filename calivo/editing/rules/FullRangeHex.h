#pragma once

// Full-range encoding: a displayed value mapped linearly from its range [lo, hi] onto the 16-bit
// register code 0 to 65535, handed over as hexadecimal text, and the way a writer turns that text
// into the register word. The writers of families A, B and D send every value this way; the
// family C writer reads its own hexadecimal texts with HexDigitValue.
//
// The range of a value is its record's RangeLow and RangeHigh, unless RangeLow's whole part is a
// ScaleTable selector (1, 2, 4, 5, 6 or 7): then the pair at the selector's first position plus
// the decimal index gives lo and hi.

#include <cstdint>
#include <string>

// The code text of a value: RoundHalfAway((65535 / (hi - lo)) * (v - lo)) as a signed 32-bit
// integer in uppercase hexadecimal, at least four digits (100 gives "0064"); a code above 65535
// gives five or more digits, a negative one its eight-digit two's complement (-1 gives
// "FFFFFFFF"). v is -0.1 for the text "BPLS", else the text as a number (EConvertError when it is
// none). A range of zero width, or a selector whose pair would lie past the 32 pairs of
// ScaleTable (or before the first), raises EValueRangeError: there is no code to give.
std::string ScaleToFullRangeHex(const std::string& valueText, int decimalIndex, double rangeLow, double rangeHigh);

// The position of c in "0123456789ABCDEF", 0 for any other character (no case folding).
int HexDigitValue(char c);

// The register word a writer takes from a code text: its first four characters as the high and
// the low byte (a text of fewer characters counts its missing ones as '0').
std::uint16_t CodeTextWord(const std::string& codeText);

// The register word of a value, refused rather than cut: the full-range code must lie from 0 to
// 65535, so a value outside its range raises EValueRangeError naming the value and the range
// (where CodeTextWord would send the first four digits of a longer code). `what` names the
// parameter in the message (its mnemonic or register).
std::uint16_t FullRangeWord(const std::string& valueText, int decimalIndex, double rangeLow, double rangeHigh,
                            const std::string& what);
