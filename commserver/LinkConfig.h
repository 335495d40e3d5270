#pragma once
// The link configuration bytes that the program keeps in "Bank.cfg" and hands to the register
// server, and the serial settings they stand for. The program only stores and forwards these
// bytes; their meaning is the server's (see commserver/README.md).
#include <array>
#include <chrono>
#include <cstdint>
#include <span>

constexpr int kLinkConfigSize = 10;
using LinkConfigBytes = std::array<uint8_t, kLinkConfigSize>;

// Baud rates by the value of byte 1.
constexpr std::array<int, 8> kLinkBaudRates = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

struct LinkSettings {
    int portIndex = 0;      // n-th serial device found, when the server's settings name none
    int baud = 9600;
    char parity = 'N';      // 'N', 'O' or 'E', as libmodbus spells it
    int dataBits = 8;
    int stopBits = 1;
    int gapCode = 3;        // silence between frames in character times; 3 stands for 3.5
    bool rs485 = false;
    std::array<uint8_t, 3> reserved{};   // bytes 7 to 9, kept as given

    bool operator==(const LinkSettings&) const = default;
};

// Reads the bytes; a byte that is missing or out of range takes its default, so the defaults
// 0, 3, 0, 2, 3, 0 and an all-zero block both give a usable 9600 8N1 link.
LinkSettings DecodeLinkConfig(std::span<const uint8_t> bytes);
LinkConfigBytes EncodeLinkConfig(const LinkSettings& settings);

// Index of a baud rate in kLinkBaudRates, or -1.
int BaudIndex(int baud);

// Bits one character takes on the wire: start bit, data bits, parity bit, stop bits.
int BitsPerCharacter(const LinkSettings& settings);
// Time one character takes on the wire at the settings' baud rate.
std::chrono::microseconds CharacterTime(const LinkSettings& settings);
// The silence kept between the end of an answer and the next request.
std::chrono::microseconds InterFrameGap(const LinkSettings& settings);
