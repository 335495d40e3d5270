#pragma once

// One controller parameter as the program keeps it in memory and as parameter files store it:
// the record is the raw 72-byte image of a file record, so the parameter table can be read from
// and written to a file byte for byte, padding included. Numbers are little-endian IEEE doubles
// and a little-endian int32; the program only builds on little-endian hosts.
//
// Texts are single-byte, NUL-terminated inside their fields, except that "RW" fills Access
// completely and its terminator lies in the first padding byte behind the field. Readers take a
// text up to the first NUL *within its field* (never past it), so a record read from a foreign
// file whose texts lack a terminator still reads safely.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

static_assert(std::endian::native == std::endian::little,
              "parameter records are the raw little-endian file image");

inline constexpr std::size_t ParameterRecordSize = 72;
inline constexpr std::size_t ParameterRecordCount = 160;
inline constexpr std::size_t ParameterFileSize = ParameterRecordSize * ParameterRecordCount;  // 11 520

// The mnemonic of a register that carries no parameter.
inline constexpr std::string_view ReservedName = "RESERVED";

struct ParameterRecord {
    char AddrText[4] = {};             // register number in decimal, at most three digits
    char NameText[9] = {};             // mnemonic (at most 8 characters) or "RESERVED"
    std::uint8_t PaddingAfterName[3] = {};
    double Value = 0.0;                // engineering value as the VALUE column shows it
    double RangeLow = 0.0;             // register range (or a ScaleTable selector)
    double RangeHigh = 0.0;
    std::int32_t Spare = 0;            // carried unchanged, never interpreted
    std::uint8_t PaddingAfterSpare[4] = {};
    double MinValue = 0.0;             // validation limits of an edited value
    double MaxValue = 0.0;
    char Access[2] = {};               // "R" read-only or "RW"
    std::uint8_t PaddingAfterAccess[6] = {};

    // The texts up to the first NUL within the field.
    std::string AddrString() const;
    std::string NameString() const;
    std::string AccessString() const;

    // Store a NUL-terminated text as the program's loader does. Bytes of the field behind the
    // terminator keep their old contents. A text longer than the field allows is cut (3
    // characters for AddrText, 8 for NameText, 2 for Access): nothing is ever written outside
    // the record. An Access text of 2 characters fills the field and puts its terminator into
    // the first padding byte behind it ("RW"); "R" rewrites both bytes of the field.
    void SetAddrText(std::string_view text);
    void SetNameText(std::string_view text);
    void SetAccess(std::string_view text);

    bool IsReserved() const { return NameString() == ReservedName; }
    bool IsReadOnly() const { return AccessString() == "R"; }
};

static_assert(sizeof(ParameterRecord) == ParameterRecordSize);
static_assert(std::is_standard_layout_v<ParameterRecord>);
static_assert(std::is_trivially_copyable_v<ParameterRecord>);
static_assert(offsetof(ParameterRecord, AddrText) == 0);
static_assert(offsetof(ParameterRecord, NameText) == 4);
static_assert(offsetof(ParameterRecord, PaddingAfterName) == 13);
static_assert(offsetof(ParameterRecord, Value) == 16);
static_assert(offsetof(ParameterRecord, RangeLow) == 24);
static_assert(offsetof(ParameterRecord, RangeHigh) == 32);
static_assert(offsetof(ParameterRecord, Spare) == 40);
static_assert(offsetof(ParameterRecord, PaddingAfterSpare) == 44);
static_assert(offsetof(ParameterRecord, MinValue) == 48);
static_assert(offsetof(ParameterRecord, MaxValue) == 56);
static_assert(offsetof(ParameterRecord, Access) == 64);
static_assert(offsetof(ParameterRecord, PaddingAfterAccess) == 66);

// 160 records: the parameter table, a parameter file image, a default file.
using ParameterImage = std::array<ParameterRecord, ParameterRecordCount>;
static_assert(sizeof(ParameterImage) == ParameterFileSize);

// The parameters of the connected model, record 0 to 159; zero at program start. Row r of a
// family's g-th grid (g from 0) shows record 27 * g + r. Written by the loader of the default
// parameter file (ParameterLoader.h), the family C validator and the file commands; everyone
// else reads it directly by record index and field.
extern constinit ParameterImage ParameterTable;

// Number of registers of the connected model as the loader or Open File last set it; 160 at
// program start. Nothing reads it.
extern constinit std::int32_t RegisterCount;

// Back to the program-start state (all records zero, RegisterCount 160); for tests.
void ResetParameterTable();
