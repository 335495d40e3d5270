#pragma once
// Text files in UTF-16 (the installer's language files) turned into the program's 8-bit text,
// which is UTF-8 here.
#include <string>
#include <vector>

struct Utf16Conversion {
    bool Ok = false;
    std::string Text;    // up to the first NUL character, without the byte-order mark
    std::string Error;
};

// Little-endian unless a big-endian byte-order mark says otherwise. An odd number of bytes is an
// error; unpaired surrogates become U+FFFD.
Utf16Conversion Utf16ToUtf8(const std::vector<unsigned char>& bytes);
