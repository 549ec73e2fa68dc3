#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorna {

// The number syntax shared by line input (promptNumber) and the file reader (readField).
enum class NumberError { none, overflow, typeMismatch };

struct NumberScan {
    bool found = false;     // a number stood at the front of the text
    float value = 0.0F;     // its value (0 when none was found)
    std::size_t length = 0; // characters taken, leading blanks and type mark included; 0 when
                            // no number was found
    NumberError error = NumberError::none;
};

// Reads a number from the front of `text`: optional blanks, sign, digits with a point, an E or
// D exponent, or the "&H", "&O" and "&" forms, then an optional type mark ("!", "#", "%", "&").
NumberScan scanNumber(std::string_view text);

// The conversion the syntax rests on, in what every toolchain of ours has (a fuzz target holds
// it to the standard's std::from_chars): the single-precision value nearest to the whole number
// `digits` (decimal digits, not all zero) times ten to the `exponent`; std::nullopt where that lies
// beyond single precision, too large or too small even for its smallest denormal.
std::optional<float> nearestFloat(const std::string& digits, int exponent);

} // namespace vorna
