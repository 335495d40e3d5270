#pragma once

// The conversion error of the text-to-number conversions (StrToInt, StrToFloat). Validators,
// encoders and decoders let it travel to their caller; the widget layer's event dispatch shows
// what() in the exception box, so the message is the one the user reads.

#include <stdexcept>
#include <string>

class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};
