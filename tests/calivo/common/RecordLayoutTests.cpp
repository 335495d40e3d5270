// The parameter record is the raw file image: every field at its file offset, little-endian,
// and the text fields read and written without ever crossing their bounds.

#include "calivo/common/ParameterRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace {

using Bytes = std::array<unsigned char, ParameterRecordSize>;

Bytes BytesOf(const ParameterRecord& record)
{
    Bytes bytes{};
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

template <typename T>
T ReadAt(const Bytes& bytes, std::size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

TEST(RecordLayout, EveryFieldLiesAtItsFileOffset)
{
    ParameterRecord record{};
    record.SetAddrText("140");
    record.SetNameText("PROG");
    record.Value = 62.15;
    record.RangeLow = -19999;
    record.RangeHigh = 45536;
    record.Spare = 0x01020304;
    record.MinValue = -0.1;
    record.MaxValue = 100;
    record.SetAccess("RW");
    const Bytes bytes = BytesOf(record);

    EXPECT_EQ(0, std::memcmp(bytes.data() + 0, "140", 4));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 4, "PROG", 5));
    EXPECT_EQ(62.15, ReadAt<double>(bytes, 16));
    EXPECT_EQ(-19999.0, ReadAt<double>(bytes, 24));
    EXPECT_EQ(45536.0, ReadAt<double>(bytes, 32));
    // Little-endian: the lowest byte first.
    EXPECT_EQ(0x04, bytes[40]);
    EXPECT_EQ(0x01, bytes[43]);
    EXPECT_EQ(-0.1, ReadAt<double>(bytes, 48));
    EXPECT_EQ(100.0, ReadAt<double>(bytes, 56));
    EXPECT_EQ('R', bytes[64]);
    EXPECT_EQ('W', bytes[65]);
    EXPECT_EQ(0, bytes[66]);  // the terminator of "RW" lies behind the field
}

TEST(RecordLayout, PaddingIsDataThatSurvivesACopy)
{
    Bytes pattern{};
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<unsigned char>(0xA0 + i);
    ParameterRecord record;
    std::memcpy(&record, pattern.data(), pattern.size());
    ParameterRecord copy = record;
    EXPECT_EQ(pattern, BytesOf(copy));
    EXPECT_EQ(0xAD, copy.PaddingAfterName[0]);
    EXPECT_EQ(0xCC, copy.PaddingAfterSpare[0]);
    EXPECT_EQ(0xE2, copy.PaddingAfterAccess[0]);
}

TEST(RecordLayout, TextsStopAtTheirFieldEvenWithoutTerminator)
{
    ParameterRecord record{};
    std::memcpy(record.AddrText, "1234", 4);              // no NUL in the field
    std::memcpy(record.NameText, "ABCDEFGHI", 9);         // no NUL in the field
    std::memcpy(record.Access, "RW", 2);
    std::memset(record.PaddingAfterName, 'X', 3);
    std::memset(record.PaddingAfterAccess, 'Y', 6);
    EXPECT_EQ("1234", record.AddrString());
    EXPECT_EQ("ABCDEFGHI", record.NameString());
    EXPECT_EQ("RW", record.AccessString());
}

TEST(RecordLayout, SettersWriteTerminatedTextsLikeTheLoader)
{
    ParameterRecord record{};
    std::memset(record.NameText, 'Z', sizeof record.NameText);
    record.SetNameText("RESERVED");  // exactly 8 characters and the NUL
    EXPECT_EQ(0, std::memcmp(record.NameText, "RESERVED", 9));
    EXPECT_TRUE(record.IsReserved());

    record.SetNameText("A1DL");  // bytes behind the terminator keep their old contents
    EXPECT_EQ("A1DL", record.NameString());
    EXPECT_EQ('V', record.NameText[5]);  // "A1DL\0" over "RESERVED"

    record.SetAccess("RW");
    record.SetAccess("R");  // both bytes of the field rewritten
    EXPECT_EQ('R', record.Access[0]);
    EXPECT_EQ(0, record.Access[1]);
    EXPECT_TRUE(record.IsReadOnly());

    // Texts too long for their field are cut; nothing is written outside the record.
    record.SetAddrText("12345");
    record.SetNameText("LONGMNEMONIC");
    record.SetAccess("RWX");
    EXPECT_EQ("123", record.AddrString());
    EXPECT_EQ("LONGMNEM", record.NameString());
    EXPECT_EQ("RW", record.AccessString());
    EXPECT_EQ(0.0, record.Value);
}

TEST(RecordLayout, AccessOtherThanRIsWritable)
{
    ParameterRecord record{};
    for (const char* access : {"RW", "", "W", "r"}) {
        record.SetAccess(access);
        EXPECT_FALSE(record.IsReadOnly()) << access;
    }
}

}  // namespace
