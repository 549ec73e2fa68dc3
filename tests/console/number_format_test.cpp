/*
 * Checks how single-precision numbers become text in three layouts: the free form with a place for
 * the sign, the record form, and the picture form shaped by a mask. The tests walk tables of
 * values and compare the texts character by character, blanks included. FreeCase serves the first
 * two layouts, while PictureRow holds one text for each entry of masks, so those two share an
 * order. The record form is also read back through scanNumber, which ties writer and reader
 * together.
 */
#include "console/number_format.h"
#include "console/number_syntax.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace vorna {
namespace {

struct FreeCase {
    float value;
    const char* text;
};

// The fixed layout holds at most seven digits before or after the point: 1234567 fits, but
// 10000000 needs eight and turns into 1E+07. Likewise .0000001 takes seven places, while
// 0.00000015 would take eight and becomes 1.5E-07.
TEST(FreeForm, MatchesTheWorkedTable) {
    const std::array<FreeCase, 15> cases = {{
        {0.0F, " 0"},
        {1.0F, " 1"},
        {-1.0F, "-1"},
        {2.5F, " 2.5"},
        {10.0F, " 10"},
        {25000.0F, " 25000"},
        {1234567.0F, " 1234567"},
        {12345678.0F, " 1.234568E+07"},
        {10000000.0F, " 1E+07"},
        {0.5F, " .5"},
        {-0.25F, "-.25"},
        {1.0F / 3.0F, " .3333333"},
        {0.0000001F, " .0000001"},
        {0.00000015F, " 1.5E-07"},
        {100000000.0F, " 1E+08"},
    }};
    for (const FreeCase& entry : cases) {
        EXPECT_EQ(formatNumber(entry.value), entry.text) << "value " << entry.value;
    }
}

TEST(FreeForm, RoundsToSevenDigitsAtTheEdgesOfTheFixedLayout) {
    const std::array<FreeCase, 10> cases = {{
        {9999999.0F, " 9999999"},
        // 99999990 needs eight digits before the point even after rounding.
        {99999990.0F, " 9.999999E+07"},
        // The 16-digit string of 0.1f is 1000000014901161: rounded to seven it is plain .1.
        {0.1F, " .1"},
        // 2/3 widened is .6666666865348816: the eighth digit 8 rounds the seventh up.
        {2.0F / 3.0F, " .6666667"},
        // Widened, .0099999996 is .009999999776482582: the carry runs through all seven nines.
        {0.0099999996F, " .01"},
        {-12345678.0F, "-1.234568E+07"},
        {1.0E-8F, " 1E-08"},
        {1.0E38F, " 1E+38"},
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
        {123.456F, " 123.456"},
    }};
    for (const FreeCase& entry : cases) {
        EXPECT_EQ(formatNumber(entry.value), entry.text) << "value " << entry.value;
    }
}

TEST(FreeForm, NegativeZeroHasABlankSignPlace) {
    EXPECT_EQ(formatNumber(-0.0F), " 0");
    EXPECT_EQ(formatRecord(-0.0F), "0");
}

TEST(RecordForm, DropsOnlyTheBlankSignPlace) {
    const std::array<FreeCase, 6> cases = {{
        {325000.0F, "325000"},
        {0.5F, ".5"},
        {25000.0F, "25000"},
        {0.0F, "0"},
        {-1.0F, "-1"},
        {12345678.0F, "1.234568E+07"},
    }};
    for (const FreeCase& entry : cases) {
        EXPECT_EQ(formatRecord(entry.value), entry.text) << "value " << entry.value;
    }
}

// Seven digits do not always give back the same float: 12345678 is written as 1.234568E+07 and
// read as 12345680. The two values are therefore compared by their formatted texts, and the length
// check proves that the scanner took the whole record.
TEST(RecordForm, ReadsBackAsTheValueRoundedToSevenDigits) {
    const std::array<float, 6> values = {25000.0F, 0.5F, -1.0F, 1.0F / 3.0F, 12345678.0F, 1.5E-7F};
    for (const float value : values) {
        const std::string text = formatRecord(value);
        const NumberScan scan = scanNumber(text);
        ASSERT_TRUE(scan.found) << text;
        EXPECT_EQ(scan.length, text.size()) << text;
        EXPECT_EQ(formatNumber(scan.value), formatNumber(value)) << text;
    }
}

struct PictureRow {
    float value;
    std::array<const char*, 5> texts;
};

// Each character of a mask is one place of the field, the dollar signs and the comma included, so
// these fields are 9, 8, 3, 4 and 5 wide.
constexpr std::array<const char*, 5> masks = {"$$######,", "$$#####,", "###", "####", "#####"};

// A body wider than its field gets a percent sign in front and is not cut: $1,000,000 has ten
// characters and overflows the nine of the first mask. The minus counts too, so -123 fits #### but
// not ###.
TEST(PictureForm, MatchesTheWorkedTable) {
    // nullptr marks the exponent layout, checked on its own below.
    const std::array<PictureRow, 14> rows = {{
        {0.0F, {"       $0", "      $0", "  0", "   0", "    0"}},
        {3.0F, {"       $3", "      $3", "  3", "   3", "    3"}},
        {18.0F, {"      $18", "     $18", " 18", "  18", "   18"}},
        {486.0F, {"     $486", "    $486", "486", " 486", "  486"}},
        {1000.0F, {"   $1,000", "  $1,000", "%1000", "1000", " 1000"}},
        {25000.0F, {"  $25,000", " $25,000", "%25000", "%25000", "25000"}},
        {162000.0F, {" $162,000", "$162,000", "%162000", "%162000", "%162000"}},
        {999999.0F, {" $999,999", "$999,999", "%999999", "%999999", "%999999"}},
        {1000000.0F, {"%$1,000,000", "%$1,000,000", "%1000000", "%1000000", "%1000000"}},
        {12345678.0F, {"%$12,345,678", "%$12,345,678", nullptr, "%12345678", "%12345678"}},
        {-5.0F, {"      -$5", "     -$5", " -5", "  -5", "   -5"}},
        {-123.0F, {"    -$123", "   -$123", "%-123", "-123", " -123"}},
        {2.5F, {"       $3", "      $3", "  3", "   3", "    3"}},
        {-0.4F, {"      -$0", "     -$0", " -0", "  -0", "   -0"}},
    }};
    for (const PictureRow& row : rows) {
        for (std::size_t column = 0; column < masks.size(); ++column) {
            if (row.texts[column] == nullptr) {
                continue;
            }
            EXPECT_EQ(formatPicture(masks[column], row.value), row.texts[column])
                << "mask " << masks[column] << " value " << row.value;
        }
    }
}

// Rounding comes before the width is measured: 999999.5 becomes 1000000, whose ten characters with
// dollar and commas no longer fit nine places.
TEST(PictureForm, RoundsHalvesAwayFromZeroToWhole) {
    EXPECT_EQ(formatPicture("#####", 0.5F), "    1");
    EXPECT_EQ(formatPicture("#####", 999.5F), " 1000");
    EXPECT_EQ(formatPicture("#####", -2.5F), "   -3");
    EXPECT_EQ(formatPicture("#####", 0.49F), "    0");
    EXPECT_EQ(formatPicture("#####", 0.04F), "    0");
    EXPECT_EQ(formatPicture("$$######,", 999999.5F), "%$1,000,000");
}

// 9999999 in ### needs seven characters for three places, exactly four too many, and is still
// shown in full.
TEST(PictureForm, PercentOverflowStopsFourCharactersPastTheField) {
    EXPECT_EQ(formatPicture("#####", 100000.0F), "%100000");
    EXPECT_EQ(formatPicture("###", 9999999.0F), "%9999999");
    EXPECT_EQ(formatPicture("####", -9999.0F), "%-9999");
}

// 12345678 in ### is five characters too wide, one past the limit. For 1.0E10 the body
// $10,000,000,000 has fifteen for nine places; its shorter exponent text is then padded to nine,
// with the blanks before the percent sign.
TEST(PictureForm, FarTooWideBodyUsesTheExponentLayout) {
    EXPECT_EQ(formatPicture("###", 12345678.0F), "%1.234568E+07");
    EXPECT_EQ(formatPicture("###", -12345678.0F), "%-1.234568E+07");
    // Never narrower than the field, whatever the exponent layout saves.
    EXPECT_EQ(formatPicture("$$######,", 1.0E10F), "  %$1E+10");
    EXPECT_EQ(formatPicture("$$######,", -1.5E30F), "%-$1.5E+30");
}

TEST(PictureForm, NegativeZeroShowsNoMinus) {
    EXPECT_EQ(formatPicture("###", -0.0F), "  0");
}

} // namespace
} // namespace vorna
