/*
 * Pins down what scanNumber takes from the front of a text: whether a number is there, its value,
 * how many characters it used and what went wrong. Each test is a table of SyntaxCase rows that
 * expectScan checks field by field, so a new case is one more row. A number that cannot be
 * represented is still reported as found with its full length, but with a value of zero.
 */
#include "console/number_syntax.h"

#include <array>
#include <gtest/gtest.h>
#include <string_view>

namespace vorna {
namespace {

struct SyntaxCase {
    std::string_view text;
    bool found;
    float value;
    // Blanks before the number count, those after it do not: blank, tab, blank, 7 and two more
    // blanks give 4.
    std::size_t length;
    NumberError error;
};

constexpr NumberError none = NumberError::none;
constexpr NumberError overflow = NumberError::overflow;
constexpr NumberError mismatch = NumberError::typeMismatch;

void expectScan(const SyntaxCase& entry) {
    const NumberScan scan = scanNumber(entry.text);
    EXPECT_EQ(scan.found, entry.found) << '"' << entry.text << '"';
    EXPECT_EQ(scan.value, entry.value) << '"' << entry.text << '"';
    EXPECT_EQ(scan.length, entry.length) << '"' << entry.text << '"';
    EXPECT_EQ(scan.error, entry.error) << '"' << entry.text << '"';
}

// D marks an exponent just as E does, so 25D-1 is 2.5.
TEST(NumberSyntax, DecimalForms) {
    const std::array<SyntaxCase, 16> cases = {{
        {"25000", true, 25000.0F, 5, none},
        {" \t 7  ", true, 7.0F, 4, none},
        {"+7", true, 7.0F, 2, none},
        {"-2.5", true, -2.5F, 4, none},
        {".5", true, 0.5F, 2, none},
        {"5.", true, 5.0F, 2, none},
        {"1E3", true, 1000.0F, 3, none},
        {"1e+3", true, 1000.0F, 4, none},
        {"25D-1", true, 2.5F, 5, none},
        {"2.5d2", true, 250.0F, 5, none},
        {"0.000", true, 0.0F, 5, none},
        {"1.234568E+07", true, 12345680.0F, 12, none},
        // An exponent letter without digits is not part of the number.
        {"1E", true, 1.0F, 1, none},
        {"1E+", true, 1.0F, 1, none},
        // Very small values read as zero rather than failing.
        {"1E-60", true, 0.0F, 5, none},
        {"0.0000000000000000000000000000000000000000000000000000001E-999999999", true, 0.0F, 68,
         none},
    }};
    for (const SyntaxCase& entry : cases) {
        expectScan(entry);
    }
}

// Finding no number is not an error, and the length stays 0 even where there were blanks to pass
// over.
TEST(NumberSyntax, TextWithoutANumberTakesNothing) {
    const std::array<SyntaxCase, 7> cases = {{
        {"", false, 0.0F, 0, none},
        {"   ", false, 0.0F, 0, none},
        {"abc", false, 0.0F, 0, none},
        {"-", false, 0.0F, 0, none},
        {".", false, 0.0F, 0, none},
        {"E5", false, 0.0F, 0, none},
        {"&H", false, 0.0F, 0, none},
    }};
    for (const SyntaxCase& entry : cases) {
        expectScan(entry);
    }
}

TEST(NumberSyntax, LengthStopsWhereTheNumberEnds) {
    const std::array<SyntaxCase, 5> cases = {{
        {"7,3", true, 7.0F, 1, none},
        {"7a", true, 7.0F, 1, none},
        {" 12 34", true, 12.0F, 3, none},
        {"1.5.2", true, 1.5F, 3, none},
        {"3!!", true, 3.0F, 2, none},
    }};
    for (const SyntaxCase& entry : cases) {
        expectScan(entry);
    }
}

// Values from 32768 up turn negative as in a signed 16-bit integer: &H8000 is 32768 - 65536 =
// -32768. Without a letter the digits are octal, so &17 is 15 and &8 holds no number.
TEST(NumberSyntax, HexAndOctalAreSixteenBitIntegers) {
    const std::array<SyntaxCase, 11> cases = {{
        {"&H1F", true, 31.0F, 4, none},
        {"&hff", true, 255.0F, 4, none},
        {"&O17", true, 15.0F, 4, none},
        {"&17", true, 15.0F, 3, none},
        {"&H7FFF", true, 32767.0F, 6, none},
        {"&H8000", true, -32768.0F, 6, none},
        {"&HFFFF", true, -1.0F, 6, none},
        {"&o177777", true, -1.0F, 8, none},
        {"&H10000", true, 0.0F, 7, overflow},
        {"&8", false, 0.0F, 0, none},
        {"&H1G", true, 1.0F, 3, none},
    }};
    for (const SyntaxCase& entry : cases) {
        expectScan(entry);
    }
}

// A mark counts in the length and limits the value: % wants a whole number from -32768 to 32767, &
// a whole number that may be larger. For 1E39% the overflow is reported, not the mismatch.
TEST(NumberSyntax, TypeMarks) {
    const std::array<SyntaxCase, 12> cases = {{
        {"2.5!", true, 2.5F, 4, none},
        {"2.5#", true, 2.5F, 4, none},
        {"12%", true, 12.0F, 3, none},
        {"-32768%", true, -32768.0F, 7, none},
        {"32767%", true, 32767.0F, 6, none},
        {"32768%", true, 0.0F, 6, mismatch},
        {"-32769%", true, 0.0F, 7, mismatch},
        {"2.5%", true, 0.0F, 4, mismatch},
        {"70000&", true, 70000.0F, 6, none},
        {"0.5&", true, 0.0F, 4, mismatch},
        {"&HFFFF%", true, -1.0F, 7, none},
        {"1E39%", true, 0.0F, 5, overflow},
    }};
    for (const SyntaxCase& entry : cases) {
        expectScan(entry);
    }
}

// The digits and the exponent are judged together: 0.0001E43 is 1E39, beyond the largest float of
// about 3.4028E38.
TEST(NumberSyntax, BeyondSinglePrecisionOverflows) {
    const std::array<SyntaxCase, 5> cases = {{
        {"1E39", true, 0.0F, 4, overflow},
        {"-1E39", true, 0.0F, 5, overflow},
        {"1D999999999999", true, 0.0F, 14, overflow},
        {"3.4E38", true, 3.4E38F, 6, none},
        {"0.0001E43", true, 0.0F, 9, overflow},
    }};
    for (const SyntaxCase& entry : cases) {
        expectScan(entry);
    }
}

} // namespace
} // namespace vorna
