#pragma once

#include <string>
#include <string_view>

namespace vorna {

// The free form: sign place (blank or "-") then the digits, e.g. " 25000", "-.25", " 1E+07".
std::string formatNumber(float value);

// The picture form through one of the masks "$$######,", "$$#####,", "###", "####", "#####".
std::string formatPicture(std::string_view mask, float value);

// The record form that writeRecord stores: the free form without its leading blank.
std::string formatRecord(float value);

// The conversion the forms rest on, in what every toolchain of ours has (a fuzz target holds it
// to the standard's std::to_chars).
inline constexpr int scientificDecimals = 15;
// `magnitude` (finite, above zero) in scientific notation with 15 decimals, the last rounded
// to nearest, whatever the locale: "d.ddddddddddddddde[+-]xx".
std::string scientificText(double magnitude);

} // namespace vorna
