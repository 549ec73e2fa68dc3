#include "platform/window/font_reader.h"
#include "platform/window/glyphs.h"

#include <algorithm>
#include <bit>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace vorna {
namespace {

std::string fileBytes(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The two fonts the game's table was made from.
struct SystemFonts {
    FontGlyphs preferred = readPsf1Font(fileBytes(VORNA_PREFERRED_PSF));
    FontGlyphs fallback = [] {
        std::ifstream file(VORNA_FALLBACK_HEX);
        return readHexFont(file);
    }();
};

TEST(GlyphTable, EveryByteHasTheGlyphItsFontsGive) {
    const SystemFonts fonts;
    ASSERT_TRUE(fonts.preferred.problems.empty()) << fonts.preferred.problems.front();
    ASSERT_TRUE(fonts.fallback.problems.empty()) << fonts.fallback.problems.front();
    const GlyphChoices choices = chooseGlyphs(fonts.preferred, fonts.fallback);
    ASSERT_TRUE(choices.problems.empty()) << choices.problems.front();
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(pcGlyphs()[byte], choices.bytes[byte].glyph) << "byte " << byte;
    }
    // Both fonts are in use: the console font's letters, Unifont's card suits.
    EXPECT_EQ(choices.bytes['A'].origin, GlyphOrigin::preferredFont);
    EXPECT_NE(pcGlyphs()['A'], fonts.fallback.narrow.at(U'A'));
    EXPECT_EQ(choices.bytes[3].origin, GlyphOrigin::fallbackFont);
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

struct ShapeCase {
    std::uint8_t byte;
    Glyph glyph;
};

TEST(GlyphTable, BlocksHaveTheirExactShapes) {
    const ShapeCase cases[] = {
        {219, rowsOf(0xFF, 0xFF)}, // full block
        {220, rowsOf(0x00, 0xFF)}, // lower half
        {223, rowsOf(0xFF, 0x00)}, // upper half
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
    FontGlyphs preferred;
    FontGlyphs fallback;
    const Glyph preferredA = rowsOf(0x11, 0x11);
    const Glyph fallbackA = rowsOf(0x22, 0x22);
    const Glyph heart = rowsOf(0x36, 0x1C);
    const Glyph space = rowsOf(0x00, 0x00);
    preferred.narrow = {{U'A', preferredA}};
    fallback.narrow = {{U'A', fallbackA}, {U'\u2665', heart}, {U' ', space}};
    // Byte 1 only as a 16-pixel-wide glyph: each pair of columns becomes one.
    WideGlyph smiley{};
    smiley[0] = 0xC003; // columns 0, 1, 14, 15
    smiley[1] = 0x0100; // column 7
    smiley[2] = 0x0080; // column 8
    fallback.wide = {{U'\u263A', smiley}, {U'\u2665', WideGlyph{}}};

    const GlyphChoices choices = chooseGlyphs(preferred, fallback);
    const auto& a = choices.bytes['A'];
    EXPECT_EQ(a.glyph, preferredA);
    EXPECT_EQ(a.origin, GlyphOrigin::preferredFont);
    EXPECT_EQ(choices.bytes[3].glyph, heart);
    EXPECT_EQ(choices.bytes[3].origin, GlyphOrigin::fallbackFont);
    // 255, the no-break space, shows as a space.
    EXPECT_EQ(choices.bytes[255].origin, GlyphOrigin::lookAlike);
    EXPECT_EQ(choices.bytes[255].codePoint, U' ');
    const auto& one = choices.bytes[1];
    EXPECT_EQ(one.origin, GlyphOrigin::narrowedWide);
    EXPECT_EQ(one.glyph, (Glyph{0x81, 0x10, 0x08}));
    // Every other byte but 0 and the space is missing, and each says so.
    EXPECT_EQ(choices.problems.size(), 256u - 6);
    EXPECT_EQ(choices.problems.front(), "byte 2 (U+263B) has no glyph in either font");
}

} // namespace
} // namespace vorna
