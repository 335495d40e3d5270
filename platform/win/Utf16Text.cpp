/*
 * Decodes UTF-16 bytes into UTF-8, honouring a byte order mark and stopping at the first NUL unit.
 */
#include "platform/win/Utf16Text.h"

namespace {

void Append(std::string& out, unsigned cp)
{
    // Example: U+00E9 takes the two-byte branch, 0xC0 | 3 and 0x80 | 0x29, giving C3 A9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

Utf16Conversion Utf16ToUtf8(const std::vector<unsigned char>& bytes)
{
    Utf16Conversion r;
    // An odd length leaves Ok false and Text empty; an empty input succeeds with empty text.
    if (bytes.size() % 2 != 0) {
        r.Error = "not UTF-16 text: odd number of bytes";
        return r;
    }
    bool big = false;
    size_t i = 0;
    // Without a mark the text is read as little-endian.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) i = 2;
    else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) i = 2, big = true;
    auto unit = [&](size_t at) -> unsigned {
        return big ? (bytes[at] << 8) | bytes[at + 1] : bytes[at] | (bytes[at + 1] << 8);
    };
    for (; i < bytes.size(); i += 2) {
        unsigned u = unit(i);
        if (u == 0) break;
        // i + 3 < size ensures the low unit exists. Example: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600, four UTF-8 bytes.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            unsigned lo = unit(i + 2);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                Append(r.Text, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A lone surrogate becomes U+FFFD instead of failing the conversion.
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        Append(r.Text, u);
    }
    r.Ok = true;
    return r;
}
