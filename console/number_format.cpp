#include "console/number_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

namespace vorna {

namespace {

// The magnitude of a value as significant decimal digits: value = digits (read as a whole
// number) times 10 to the power `exponent`. Zero is the single digit "0" with exponent 0.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

void dropTrailingZeros(Decimal& decimal) {
    while (decimal.digits.size() > 1 && decimal.digits.back() == '0') {
        decimal.digits.pop_back();
        ++decimal.exponent;
    }
    if (decimal.digits == "0") {
        decimal.exponent = 0;
    }
}

// Where the parts of the scientific text stand: "d.ddddddddddddddde[+-]xx", with
// scientificDecimals decimals.
constexpr std::size_t decimalsAt = 2;
constexpr auto decimalCount = static_cast<std::size_t>(scientificDecimals);
constexpr std::size_t exponentAt = decimalsAt + decimalCount + 1;

// The value widened to double and written with 16 significant digits, the 16th rounded.
Decimal decimalDigits(float value) {
    const double magnitude = std::fabs(static_cast<double>(value));
    if (magnitude == 0.0) {
        return {"0", 0};
    }
    const std::string text = scientificText(magnitude);
    Decimal decimal;
    decimal.digits.push_back(text[0]);
    decimal.digits.append(text, decimalsAt, decimalCount);
    const int power = std::atoi(text.data() + exponentAt);
    decimal.exponent = power - scientificDecimals;
    dropTrailingZeros(decimal);
    return decimal;
}

// Keeps the first `kept` digits, adding one when the next digit is 5 to 9. Keeping none or
// fewer compares the first digit itself (0.5 rounds to 1 when kept is 0).
Decimal roundDigits(Decimal decimal, int kept) {
    const int count = static_cast<int>(decimal.digits.size());
    if (kept >= count) {
        return decimal;
    }
    if (kept < 0) {
        return {"0", 0};
    }
    const bool up = decimal.digits[static_cast<std::size_t>(kept)] >= '5';
    decimal.exponent += count - kept;
    decimal.digits.resize(static_cast<std::size_t>(kept));
    if (up) {
        std::size_t place = decimal.digits.size();
        while (place > 0 && decimal.digits[place - 1] == '9') {
            decimal.digits[place - 1] = '0';
            --place;
        }
        if (place == 0) {
            decimal.digits.insert(decimal.digits.begin(), '1');
        } else {
            ++decimal.digits[place - 1];
        }
    }
    if (decimal.digits.empty()) {
        return {"0", 0};
    }
    dropTrailingZeros(decimal);
    return decimal;
}

std::string exponentLayout(const Decimal& decimal) {
    const int n = static_cast<int>(decimal.digits.size());
    std::string text(1, decimal.digits[0]);
    if (n > 1) {
        text += '.';
        text.append(decimal.digits, 1);
    }
    const int power = n + decimal.exponent - 1;
    std::array<char, 16> tail{};
    std::snprintf(tail.data(), tail.size(), "E%c%02d", power < 0 ? '-' : '+', std::abs(power));
    return text + tail.data();
}

std::string fixedLayout(const Decimal& decimal) {
    const int n = static_cast<int>(decimal.digits.size());
    const int before = n + decimal.exponent;
    if (before >= n) {
        return decimal.digits + std::string(static_cast<std::size_t>(decimal.exponent), '0');
    }
    if (before > 0) {
        return decimal.digits.substr(0, static_cast<std::size_t>(before)) + '.' +
               decimal.digits.substr(static_cast<std::size_t>(before));
    }
    return '.' + std::string(static_cast<std::size_t>(-before), '0') + decimal.digits;
}

// The free form's digits without the sign place.
std::string freeLayout(float value) {
    const Decimal decimal = roundDigits(decimalDigits(value), 7);
    const int n = static_cast<int>(decimal.digits.size());
    const int e = decimal.exponent;
    if (e < -7 || e > 7 || n + e > 7) {
        return exponentLayout(decimal);
    }
    return fixedLayout(decimal);
}

std::string withThousands(const std::string& digits) {
    std::string text;
    const std::size_t count = digits.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

struct Mask {
    bool dollar = false;
    bool thousands = false;
    std::size_t width = 0;
};

Mask readMask(std::string_view mask) {
    return {mask.starts_with("$$"), mask.ends_with(","), mask.size()};
}

// A body wider than its field by up to this many characters is shown whole behind "%".
constexpr std::size_t percentOverflowLimit = 4;

// Whole numbers below this have at most 16 digits, all of them exact in the scientific text.
constexpr double exactWholeLimit = 1e16;

// The scientific text of a whole number below exactWholeLimit, from its own digits: the game's
// figures are whole numbers, and this spares them printf.
std::string wholeScientificText(double magnitude) {
    const std::string digits = std::to_string(static_cast<long long>(magnitude));
    const std::size_t power = digits.size() - 1;
    std::string result(1, digits[0]);
    result += '.';
    result.append(digits, 1);
    result.append(decimalCount - power, '0');
    result += "e+";
    result += static_cast<char>('0' + power / 10);
    result += static_cast<char>('0' + power % 10);
    return result;
}

} // namespace

std::string scientificText(double magnitude) {
    if (magnitude < exactWholeLimit && magnitude == std::floor(magnitude)) {
        return wholeScientificText(magnitude);
    }
    std::array<char, 48> written{};
    std::snprintf(written.data(), written.size(), "%.*e", scientificDecimals, magnitude);
    // printf writes the locale's decimal point, which may be any text; it becomes '.' again.
    const std::string_view text(written.data());
    const std::size_t exponentLetter = text.find('e');
    std::string result(1, text[0]);
    result += '.';
    result += text.substr(exponentLetter - decimalCount);
    return result;
}

std::string formatNumber(float value) {
    // A negative zero compares equal to zero and so gets the blank sign place.
    std::string text(1, value < 0.0F ? '-' : ' ');
    text += freeLayout(value);
    return text;
}

std::string formatRecord(float value) {
    std::string text = formatNumber(value);
    if (text.front() == ' ') {
        text.erase(0, 1);
    }
    return text;
}

std::string formatPicture(std::string_view mask, float value) {
    const Mask layout = readMask(mask);
    Decimal decimal = decimalDigits(value);
    const int wholeDigits = static_cast<int>(decimal.digits.size()) + decimal.exponent;
    decimal = roundDigits(decimal, wholeDigits);
    const std::string digits = fixedLayout(decimal);

    std::string prefix;
    if (value < 0.0F) {
        prefix += '-';
    }
    if (layout.dollar) {
        prefix += '$';
    }
    const std::string body = prefix + (layout.thousands ? withThousands(digits) : digits);
    if (body.size() <= layout.width) {
        return std::string(layout.width - body.size(), ' ') + body;
    }
    if (body.size() - layout.width <= percentOverflowLimit) {
        return '%' + body;
    }
    // Far too wide: the overflow mark, the sign and dollar sign, then the free form's
    // exponent layout of the value, never narrower than the field.
    const std::string shown = '%' + prefix + exponentLayout(roundDigits(decimalDigits(value), 7));
    return std::string(layout.width - std::min(layout.width, shown.size()), ' ') + shown;
}

} // namespace vorna
