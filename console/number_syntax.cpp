#include "console/number_syntax.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace vorna {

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

// What the digits of a decimal number held so far: none, zeros alone, or a significant digit.
enum class DigitsSeen { none, zeros, significant };

// The digits of a decimal number up to its exponent, the point left out.
struct Mantissa {
    std::string digits;
    int pointShift = 0; // digits after the point
    DigitsSeen seen = DigitsSeen::none;
    // The power of ten of the first significant digit, plus one.
    int leadingPosition = 0;

    void take(Scanner& scan) {
        const char digit = scan.peek();
        if (seen != DigitsSeen::significant) {
            seen = digit == '0' ? DigitsSeen::zeros : DigitsSeen::significant;
        }
        digits += digit;
        ++scan.position;
    }
};

// The digits, the point and the digits after it.
Mantissa scanMantissa(Scanner& scan) {
    Mantissa mantissa;
    while (isDigit(scan.peek())) {
        mantissa.take(scan);
        if (mantissa.seen == DigitsSeen::significant) {
            ++mantissa.leadingPosition;
        }
    }
    if (scan.peek() == '.') {
        ++scan.position;
        while (isDigit(scan.peek())) {
            if (mantissa.seen != DigitsSeen::significant && scan.peek() == '0') {
                --mantissa.leadingPosition;
            }
            mantissa.take(scan);
            ++mantissa.pointShift;
        }
    }
    return mantissa;
}

// An E or D exponent with its sign, 0 where none follows; a letter without digits after it is
// no exponent and stays unread.
int scanExponent(Scanner& scan) {
    const char letter = scan.peek();
    if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') {
        return 0;
    }
    std::size_t ahead = 1;
    int sign = 1;
    if (scan.peek(1) == '+' || scan.peek(1) == '-') {
        sign = scan.peek(1) == '-' ? -1 : 1;
        ahead = 2;
    }
    if (!isDigit(scan.peek(ahead))) {
        return 0;
    }
    scan.position += ahead;
    int exponent = 0;
    while (isDigit(scan.peek())) {
        exponent = std::min(exponent * 10 + (scan.peek() - '0'), exponentCap);
        ++scan.position;
    }
    return sign * exponent;
}

// The single-precision value of the mantissa times ten to the exponent: zero where it is too
// small for single precision, an overflow where it is too large.
NumberScan decimalValue(const Mantissa& mantissa, int exponent) {
    NumberScan result;
    result.found = true;
    if (mantissa.seen != DigitsSeen::significant) {
        return result;
    }
    const std::optional<float> value =
        nearestFloat(mantissa.digits, exponent - mantissa.pointShift);
    if (!value) {
        if (mantissa.leadingPosition + exponent > 0) {
            result.error = NumberError::overflow;
        }
        return result;
    }
    result.value = *value;
    return result;
}

std::optional<NumberScan> scanDecimal(Scanner& scan) {
    const Mantissa mantissa = scanMantissa(scan);
    if (mantissa.seen == DigitsSeen::none) {
        return std::nullopt;
    }
    return decimalValue(mantissa, scanExponent(scan));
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
