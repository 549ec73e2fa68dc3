#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorna {

// The free form: sign place (blank or "-") then the digits, e.g. " 25000", "-.25", " 1E+07".
std::string formatNumber(float value);

// The picture form through one of the masks "$$######,", "$$#####,", "###", "####", "#####".
std::string formatPicture(std::string_view mask, float value);

// The record form that writeRecord stores: the free form without its leading blank.
std::string formatRecord(float value);

// The two conversions the forms rest on, in what every toolchain of ours has (a fuzz target
// holds them to the standard's std::to_chars and std::from_chars).
inline constexpr int scientificDecimals = 15;
// `magnitude` (finite, above zero) in scientific notation with 15 decimals, the last rounded
// to nearest, whatever the locale: "d.ddddddddddddddde[+-]xx".
std::string scientificText(double magnitude);
// The single-precision value nearest to the whole number `digits` (decimal digits, not all
// zero) times ten to the `exponent`; std::nullopt where that lies beyond single precision,
// too large or too small even for its smallest denormal.
std::optional<float> nearestFloat(const std::string& digits, int exponent);

// The number syntax shared by line input and the file reader.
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

} // namespace vorna
