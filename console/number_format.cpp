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

// The value widened to double and written with 16 significant digits, the 16th rounded.
Decimal decimalDigits(float value) {
    const double magnitude = std::fabs(static_cast<double>(value));
    if (magnitude == 0.0) {
        return {"0", 0};
    }
    const std::string text = scientificText(magnitude);
    // text is "d.ddddddddddddddde[+-]xx"
    Decimal decimal;
    decimal.digits.push_back(text[0]);
    decimal.digits.append(text.data() + 2, 15);
    const int power = std::atoi(text.data() + 18);
    decimal.exponent = power - 15;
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

} // namespace

namespace {

// Whole numbers below this have at most 16 digits, all of them exact in the scientific text.
constexpr double exactWholeLimit = 1e16;

// The scientific text of a whole number below exactWholeLimit, from its own digits: the game's
// figures are whole numbers, and this spares them printf.
std::string wholeScientificText(double magnitude) {
    const std::string digits = std::to_string(static_cast<long long>(magnitude));
    const auto significant = static_cast<std::size_t>(scientificDecimals) + 1;
    const std::size_t power = digits.size() - 1;
    std::string result(1, digits[0]);
    result += '.';
    result.append(digits, 1);
    result.append(significant - digits.size(), '0');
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
    const std::size_t exponentAt = text.find('e');
    const auto decimals = static_cast<std::size_t>(scientificDecimals);
    std::string result(1, text[0]);
    result += '.';
    result += text.substr(exponentAt - decimals);
    return result;
}

std::optional<float> nearestFloat(const std::string& digits, int exponent) {
    // Digits and an exponent alone read alike in every locale.
    const std::string spelled = digits + 'e' + std::to_string(exponent);
    const float value = std::strtof(spelled.c_str(), nullptr);
    // Beyond single precision strtof gives an infinity, or zero from digits that are not.
    if (std::isinf(value) || value == 0.0F) {
        return std::nullopt;
    }
    return value;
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

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<int> digitValue(char c, int radix) {
    int digit = -1;
    if (isDigit(c)) {
        digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
    }
    if (digit < 0 || digit >= radix) {
        return std::nullopt;
    }
    return digit;
}

// Largest whole value a hex or octal constant may spell: 16 bits.
constexpr long integerConstantLimit = 0xFFFF;
// Beyond this many decimal exponent digits the exponent only grows; it is capped so that
// its running value cannot overflow.
constexpr int exponentCap = 100000;

struct Scanner {
    std::string_view text;
    std::size_t position = 0;

    char peek(std::size_t ahead = 0) const {
        return position + ahead < text.size() ? text[position + ahead] : '\0';
    }
};

// "&H" hex, "&O" or "&" octal digits, read as the PC reads them: a 16-bit integer, so that
// &H8000 to &HFFFF are the negative integers -32768 to -1 and more than 16 bits overflow.
std::optional<NumberScan> scanIntegerConstant(Scanner& scan) {
    std::size_t start = scan.position + 1;
    int radix = 8;
    const char kind = scan.peek(1);
    if (kind == 'H' || kind == 'h') {
        radix = 16;
        ++start;
    } else if (kind == 'O' || kind == 'o') {
        ++start;
    }
    std::size_t end = start;
    long magnitude = 0;
    while (end < scan.text.size()) {
        const std::optional<int> digit = digitValue(scan.text[end], radix);
        if (!digit) {
            break;
        }
        magnitude = std::min(magnitude * radix + *digit, integerConstantLimit + 1);
        ++end;
    }
    if (end == start) {
        return std::nullopt;
    }
    scan.position = end;
    NumberScan result;
    result.found = true;
    if (magnitude > integerConstantLimit) {
        result.error = NumberError::overflow;
        return result;
    }
    result.value = static_cast<float>(magnitude > 0x7FFF ? magnitude - 0x10000 : magnitude);
    return result;
}

std::optional<NumberScan> scanDecimal(Scanner& scan) {
    std::string mantissa;
    int pointShift = 0; // digits after the point
    bool anyDigit = false;
    bool significant = false;
    int integerDigits = 0;
    while (isDigit(scan.peek())) {
        anyDigit = true;
        if (scan.peek() != '0' || significant) {
            significant = true;
            ++integerDigits;
        }
        mantissa += scan.peek();
        ++scan.position;
    }
    // Power of ten of the first significant digit, plus one.
    int leadingPosition = integerDigits;
    if (scan.peek() == '.') {
        ++scan.position;
        while (isDigit(scan.peek())) {
            anyDigit = true;
            if (!significant) {
                if (scan.peek() == '0') {
                    --leadingPosition;
                } else {
                    significant = true;
                }
            }
            mantissa += scan.peek();
            ++pointShift;
            ++scan.position;
        }
    }
    if (!anyDigit) {
        return std::nullopt;
    }

    int exponent = 0;
    const char letter = scan.peek();
    if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
        std::size_t ahead = 1;
        int exponentSign = 1;
        if (scan.peek(1) == '+' || scan.peek(1) == '-') {
            exponentSign = scan.peek(1) == '-' ? -1 : 1;
            ahead = 2;
        }
        if (isDigit(scan.peek(ahead))) {
            scan.position += ahead;
            while (isDigit(scan.peek())) {
                exponent = std::min(exponent * 10 + (scan.peek() - '0'), exponentCap);
                ++scan.position;
            }
            exponent *= exponentSign;
        }
    }

    NumberScan result;
    result.found = true;
    if (!significant) {
        return result;
    }
    const std::optional<float> value = nearestFloat(mantissa, exponent - pointShift);
    if (!value) {
        // Too small for single precision reads as zero; too large is an overflow.
        if (leadingPosition + exponent > 0) {
            result.error = NumberError::overflow;
        }
        return result;
    }
    result.value = *value;
    return result;
}

// The type marks and the whole-number range each one demands.
struct TypeMark {
    char mark;
    bool whole;
    std::optional<float> lowest;
    std::optional<float> highest;
};

constexpr std::array<TypeMark, 4> typeMarks = {{
    {'!', false, std::nullopt, std::nullopt},
    {'#', false, std::nullopt, std::nullopt},
    {'%', true, -32768.0F, 32767.0F},
    {'&', true, std::nullopt, std::nullopt},
}};

void applyTypeMark(Scanner& scan, NumberScan& result) {
    for (const TypeMark& entry : typeMarks) {
        if (scan.peek() != entry.mark) {
            continue;
        }
        ++scan.position;
        if (result.error != NumberError::none) {
            return;
        }
        const bool fits = (!entry.whole || std::trunc(result.value) == result.value) &&
                          (!entry.lowest || result.value >= *entry.lowest) &&
                          (!entry.highest || result.value <= *entry.highest);
        if (!fits) {
            result.error = NumberError::typeMismatch;
            result.value = 0.0F;
        }
        return;
    }
}

} // namespace

NumberScan scanNumber(std::string_view text) {
    Scanner scan{text};
    while (isBlank(scan.peek())) {
        ++scan.position;
    }
    bool negative = false;
    if (scan.peek() == '+' || scan.peek() == '-') {
        negative = scan.peek() == '-';
        ++scan.position;
    }
    std::optional<NumberScan> result =
        scan.peek() == '&' ? scanIntegerConstant(scan) : scanDecimal(scan);
    if (!result) {
        return {};
    }
    if (negative) {
        result->value = -result->value;
    }
    applyTypeMark(scan, *result);
    if (result->error != NumberError::none) {
        result->value = 0.0F;
    }
    result->length = scan.position;
    return *result;
}

} // namespace vorna
