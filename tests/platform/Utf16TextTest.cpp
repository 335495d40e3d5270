// UTF-16 language files turned into the program's UTF-8 text.
#include <gtest/gtest.h>

#include "platform/win/Utf16Text.h"

namespace {

TEST(Utf16TextTest, ConvertsWithOrWithoutByteOrderMark)
{
    using Bytes = std::vector<unsigned char>;
    struct Case {
        const char* name;
        Bytes bytes;
        // Without a mark the bytes are read as little-endian. Every case converts with Ok: the
        // text ends at the first NUL unit, and a mark alone gives empty text.
        const char* text;
    } cases[] = {
        {"little-endian with mark", {0xFF, 0xFE, 'A', 0, '=', 0, 0x2D, 0x4E}, "A=\xE4\xB8\xAD"},
        {"big-endian with mark", {0xFE, 0xFF, 0, 'A', 0x4E, 0x2D}, "A\xE4\xB8\xAD"},
        {"no mark: little-endian", {'O', 0, 'K', 0}, "OK"},
        {"surrogate pair", {0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},
        {"unpaired surrogate", {0xFF, 0xFE, 0x3D, 0xD8, 'x', 0}, "\xEF\xBF\xBDx"},
        {"stops at the first NUL", {0xFF, 0xFE, 'a', 0, 0, 0, 'b', 0}, "a"},
        {"empty", {}, ""},
        {"mark alone", {0xFF, 0xFE}, ""},
    };
    for (const auto& c : cases) {
        Utf16Conversion r = Utf16ToUtf8(c.bytes);
        ASSERT_TRUE(r.Ok) << c.name;
        EXPECT_EQ(r.Text, c.text) << c.name;
    }
    // An odd byte count cannot form whole 16-bit units, so the conversion fails and gives a
    // reason.
    Utf16Conversion odd = Utf16ToUtf8({0xFF, 0xFE, 'a'});
    EXPECT_FALSE(odd.Ok);
    EXPECT_NE(odd.Error, "");
}

} // namespace
