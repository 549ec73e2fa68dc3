#include "platform/cp437.h"
#include "platform/window/font_reader.h"
#include "platform/window/glyphs.h"
#include "tests/support/window_image.h"

#include <algorithm>
#include <bit>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vorna {
namespace {

// The table against the VGA's own font file, read by the test itself.
TEST(GlyphTable, EveryByteIsTheVgaFontsGlyphDotByDot) {
    const auto font = testing::readVgaFontFile();
    if (!font) {
        GTEST_SKIP() << testing::vgaFontFile << " cannot be read (package console-data)";
    }
    for (int byte = 0; byte < 256; ++byte) {
        for (int row = 0; row < glyphHeightPx; ++row) {
            EXPECT_EQ(pcGlyphs()[byte][row], (*font)[byte][row])
                << "byte " << byte << ", row " << row;
        }
    }
}

bool isBlank(const Glyph& glyph) {
    return std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t row) { return row == 0; });
}

TEST(GlyphTable, OnlyTheBlankBytesAreBlank) {
    for (int byte = 0; byte < 256; ++byte) {
        const bool blankByte = byte == 0 || byte == ' ' || byte == 255;
        EXPECT_EQ(isBlank(pcGlyphs()[byte]), blankByte) << "byte " << byte;
    }
}

constexpr Glyph rowsOf(std::uint8_t top, std::uint8_t bottom) {
    Glyph glyph{};
    for (int row = 0; row < glyphHeightPx; ++row) {
        glyph[row] = row < glyphHeightPx / 2 ? top : bottom;
    }
    return glyph;
}

TEST(GlyphTable, EveryTwoBytesThePcDrawsDifferentlyDiffer) {
    const auto blank = [](int byte) { return byte == 0 || byte == ' ' || byte == 255; };
    for (int first = 0; first < 256; ++first) {
        for (int second = first + 1; second < 256; ++second) {
            if (!(blank(first) && blank(second))) {
                EXPECT_NE(pcGlyphs()[first], pcGlyphs()[second]) << first << " and " << second;
            }
        }
    }
}

// Runs of set pixels along one edge of a glyph.
int strokesAcross(const Glyph& glyph, bool row, int at) {
    int strokes = 0;
    bool before = false;
    for (int step = 0; step < (row ? glyphWidthPx : glyphHeightPx); ++step) {
        const bool set = row ? (glyph[at] >> (glyphWidthPx - 1 - step) & 1) != 0
                             : (glyph[step] >> (glyphWidthPx - 1 - at) & 1) != 0;
        strokes += set && !before;
        before = set;
    }
    return strokes;
}

TEST(GlyphTable, BoxLinesLeaveEachSideWithTheirOneOrTwoStrokes) {
    // Codes 179 to 218: the strokes that reach the top, bottom, left and right edge of the cell,
    // 0 for none, 1 for a single line, 2 for a double one.
    constexpr std::string_view arms[] = {
        "1100", "1110", "1120", "2210", "0210", "0120", "2220", "2200", "0220", "2020",
        "2010", "1020", "0110", "1001", "1011", "0111", "1101", "0011", "1111", "1102",
        "2201", "2002", "0202", "2022", "0222", "2202", "0022", "2222", "1022", "2011",
        "0122", "0211", "2001", "1002", "0102", "0201", "2211", "1122", "1010", "0101",
    };
    for (int index = 0; index < static_cast<int>(std::size(arms)); ++index) {
        const int byte = 179 + index;
        const Glyph& glyph = pcGlyphs()[byte];
        const int strokes[] = {
            strokesAcross(glyph, true, 0), strokesAcross(glyph, true, glyphHeightPx - 1),
            strokesAcross(glyph, false, 0), strokesAcross(glyph, false, glyphWidthPx - 1)};
        for (int side = 0; side < 4; ++side) {
            EXPECT_EQ(strokes[side], arms[index][side] - '0')
                << "byte " << byte << " side " << side;
        }
    }
}

struct ShapeCase {
    std::uint8_t byte;
    Glyph glyph;
};

TEST(GlyphTable, BlocksHaveTheirExactShapes) {
    const ShapeCase cases[] = {
        {219, rowsOf(0xFF, 0xFF)}, // full block
        // The halves as the VGA draws them: the upper seven rows, the lower nine.
        {220, Glyph{0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {223, Glyph{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {221, rowsOf(0xF0, 0xF0)}, // left half
        {222, rowsOf(0x0F, 0x0F)}, // right half
        {' ', rowsOf(0x00, 0x00)},
    };
    for (const auto& [byte, glyph] : cases) {
        EXPECT_EQ(pcGlyphs()[byte], glyph) << "byte " << int{byte};
    }
}

TEST(GlyphTable, LinesRunAcrossAndDownTheWholeCell) {
    // 196: one row across the cell, nothing else.
    const Glyph& across = pcGlyphs()[196];
    EXPECT_EQ(std::count(across.begin(), across.end(), 0xFF), 1);
    EXPECT_EQ(std::count(across.begin(), across.end(), 0x00), glyphHeightPx - 1);
    // 179 and 186: the same pixels in every row, from the top to the bottom.
    for (const int byte : {179, 186}) {
        const Glyph& down = pcGlyphs()[byte];
        EXPECT_NE(down[0], 0) << "byte " << byte;
        EXPECT_EQ(std::count(down.begin(), down.end(), down[0]), glyphHeightPx) << "byte " << byte;
    }
    // 177, the middle shade: half the pixels, none beside a set one in its row.
    const Glyph& shade = pcGlyphs()[177];
    int set = 0;
    for (const std::uint8_t row : shade) {
        set += std::popcount(row);
        EXPECT_EQ(row & (row >> 1), 0);
    }
    EXPECT_EQ(set, glyphWidthPx * glyphHeightPx / 2);
}

// A PC screen font of 256 glyphs; `table` is its Unicode table, 16-bit words.
std::string psf1Font(std::uint8_t mode, std::uint8_t height,
                     const std::vector<std::uint16_t>& table, const std::vector<Glyph>& glyphs) {
    std::string bytes = {'\x36', '\x04', static_cast<char>(mode), static_cast<char>(height)};
    for (int index = 0; index < 256; ++index) {
        const Glyph glyph = index < static_cast<int>(glyphs.size()) ? glyphs[index] : Glyph{};
        bytes.append(reinterpret_cast<const char*>(glyph.data()), height);
    }
    for (const std::uint16_t word : table) {
        bytes += static_cast<char>(word & 0xFF);
        bytes += static_cast<char>(word >> 8);
    }
    return bytes;
}

constexpr std::uint16_t glyphEnd = 0xFFFF;
constexpr std::uint16_t sequence = 0xFFFE;

TEST(FontReader, ScreenFontGlyphsByTheirCodePoints) {
    const Glyph first = rowsOf(0x18, 0x3C);
    const Glyph second = rowsOf(0x81, 0x42);
    // Glyph 0 shows A and capital alpha; glyph 1 shows A with acute, also as the sequence A and
    // combining acute, which names no glyph of its own.
    std::vector<std::uint16_t> table = {0x0041,   0x0391, glyphEnd, 0x00C1,
                                        sequence, 0x0041, 0x0301,   glyphEnd};
    table.resize(table.size() + 254, glyphEnd);
    const FontGlyphs font = readPsf1Font(psf1Font(0x02, 16, table, {first, second}));
    ASSERT_TRUE(font.problems.empty()) << font.problems.front();
    EXPECT_EQ(font.narrow.size(), 3u);
    EXPECT_EQ(font.narrow.at(U'A'), first);
    EXPECT_EQ(font.narrow.at(U'\u0391'), first);
    EXPECT_EQ(font.narrow.at(U'\u00C1'), second);
}

TEST(FontReader, ScreenFontsItCannotUseAreRefused) {
    const std::vector<std::uint16_t> fullTable(256, glyphEnd);
    struct Case {
        std::string bytes;
        std::string problem;
    };
    const Case cases[] = {
        {"\x72\xb5\x4a\x86", "not a PSF version 1 font"},
        {psf1Font(0x02, 8, fullTable, {}), "its glyphs are 8 pixels high, not 16"},
        {psf1Font(0x00, 16, {}, {}), "it has no Unicode table"},
        {psf1Font(0x02, 16, std::vector<std::uint16_t>(255, glyphEnd), {}),
         "its Unicode table ends early"},
        {psf1Font(0x02, 16, {}, {}).substr(0, 100), "it ends inside its glyphs"},
    };
    for (const auto& [bytes, problem] : cases) {
        const FontGlyphs font = readPsf1Font(bytes);
        ASSERT_EQ(font.problems.size(), 1u) << problem;
        EXPECT_EQ(font.problems.front(), problem);
    }
}

TEST(FontReader, HexFontLinesNarrowAndWide) {
    std::istringstream text(
        "0041:0000000018242442427E424242420000\r\n"
        "\n"
        "263A:00000000000000000000000000000000C00301000080000000000000000000FF\n"
        "zz:00\n"
        "0042:1234\n"
        "0043\n");
    const FontGlyphs font = readHexFont(text);
    EXPECT_EQ(font.narrow.at(U'A'), (Glyph{0x00, 0x00, 0x00, 0x00, 0x18, 0x24, 0x24, 0x42, 0x42,
                                           0x7E, 0x42, 0x42, 0x42, 0x42, 0x00, 0x00}));
    const WideGlyph& wide = font.wide.at(U'\u263A');
    EXPECT_EQ(wide[8], 0xC003);
    EXPECT_EQ(wide[15], 0x00FF);
    EXPECT_EQ(font.problems,
              (std::vector<std::string>{"line 4: no hex code point before a colon",
                                        "line 5: the glyph is not 32 or 64 hex digits",
                                        "line 6: no hex code point before a colon"}));
}

TEST(FontReader, EachByteTakesTheBestGlyphThereIs) {
    FontGlyphs first;
    FontGlyphs second;
    FontGlyphs last;
    const Glyph firstA = rowsOf(0x11, 0x11);
    const Glyph secondA = rowsOf(0x22, 0x22);
    const Glyph heart = rowsOf(0x36, 0x1C);
    const Glyph space = rowsOf(0x00, 0x00);
    const Glyph singleLine = rowsOf(0x00, 0xFF);
    const Glyph doubleLine = rowsOf(0x0F, 0xF0);
    first.narrow = {{U'A', firstA}};
    // The second font draws the double line 205 with the single line 196's bitmap: a stand-in
    // for both, so that both come from the last font. Its space serves 0 and 32 alike.
    second.narrow = {{U'A', secondA},
                     {U'\u2665', heart},
                     {U' ', space},
                     {U'\u2500', singleLine},
                     {U'\u2550', singleLine}};
    last.narrow = {{U'\u2500', singleLine}, {U'\u2550', doubleLine}};
    // Byte 1 only as a 16-pixel-wide glyph: each pair of columns becomes one.
    WideGlyph smiley{};
    smiley[0] = 0xC003; // columns 0, 1, 14, 15
    smiley[1] = 0x0100; // column 7
    smiley[2] = 0x0080; // column 8
    last.wide = {{U'\u263A', smiley}, {U'\u2665', WideGlyph{}}};

    const FontGlyphs chain[] = {first, second, last};
    const GlyphChoices choices = chooseGlyphs(chain);
    const auto& a = choices.bytes['A'];
    EXPECT_EQ(a.glyph, firstA);
    EXPECT_EQ(a.font, 0u);
    EXPECT_EQ(a.origin, GlyphOrigin::ownGlyph);
    EXPECT_EQ(choices.bytes[3].glyph, heart);
    EXPECT_EQ(choices.bytes[3].font, 1u);
    EXPECT_EQ(choices.bytes[0].font, 1u);
    EXPECT_EQ(choices.bytes[196].glyph, singleLine);
    EXPECT_EQ(choices.bytes[196].font, 2u);
    EXPECT_EQ(choices.bytes[205].glyph, doubleLine);
    EXPECT_EQ(choices.bytes[205].font, 2u);
    // 255, the no-break space, shows as a space.
    EXPECT_EQ(choices.bytes[255].origin, GlyphOrigin::lookAlike);
    EXPECT_EQ(choices.bytes[255].codePoint, U' ');
    const auto& one = choices.bytes[1];
    EXPECT_EQ(one.origin, GlyphOrigin::narrowedWide);
    EXPECT_EQ(one.font, 2u);
    EXPECT_EQ(one.glyph, (Glyph{0x81, 0x10, 0x08}));
    // Every other byte is missing, and each says so.
    EXPECT_EQ(choices.problems.size(), 256u - 8);
    EXPECT_EQ(choices.problems.front(), "byte 2 (U+263B) has no glyph of its own in any font");
}

TEST(FontReader, EitherKindOfFontIsReadByItsBytes) {
    const Glyph glyph = rowsOf(0x18, 0x3C);
    std::vector<std::uint16_t> table = {0x0041, glyphEnd};
    table.resize(table.size() + 255, glyphEnd);
    EXPECT_EQ(readFont(psf1Font(0x02, 16, table, {glyph})).narrow.at(U'A'), glyph);
    EXPECT_EQ(readFont("0041:18181818181818183C3C3C3C3C3C3C3C\n").narrow.at(U'A'), glyph);
}

TEST(FontReader, AFontInThePcsByteOrderIsTakenAsItsUnicodeTableAgrees) {
    // Glyph n draws byte n and its table says so, 0 named as the space's blank; then the same
    // glyphs with the table's names for 65 and 66 swapped, as in a font of another order.
    std::vector<Glyph> glyphs(256);
    std::vector<std::uint16_t> table;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != 0 && byte != ' ' && byte != 255) {
            glyphs[byte] =
                Glyph{static_cast<std::uint8_t>(byte), 0x01, static_cast<std::uint8_t>(byte >> 4)};
        }
        table.push_back(byte == 0 ? 0x2008
                                  : static_cast<std::uint16_t>(
                                        cp437ToUnicode(static_cast<std::uint8_t>(byte))));
        table.push_back(glyphEnd);
    }
    const GlyphChoices taken = glyphsInByteOrder(readPsf1Font(psf1Font(0x02, 16, table, glyphs)));
    ASSERT_TRUE(taken.problems.empty()) << taken.problems.front();
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(taken.bytes[byte].glyph, glyphs[byte]) << byte;
    }
    std::swap(table[2 * 'A'], table[2 * 'B']);
    const GlyphChoices refused = glyphsInByteOrder(readPsf1Font(psf1Font(0x02, 16, table, glyphs)));
    EXPECT_EQ(
        refused.problems,
        (std::vector<std::string>{
            "byte 65 is glyph 65, but the Unicode table gives U+0041 another glyph or none",
            "byte 66 is glyph 66, but the Unicode table gives U+0042 another glyph or none"}));
}

} // namespace
} // namespace vorna
