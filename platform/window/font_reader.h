#pragma once

#include "platform/window/glyphs.h"

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorna {

// A 16x16 glyph: one 16-bit word a pixel row, the leftmost pixel in the high bit.
using WideGlyph = std::array<std::uint16_t, glyphHeightPx>;

// The 16-pixel-high glyphs of a font by code point; the rest of the font is left out.
struct FontGlyphs {
    std::unordered_map<char32_t, Glyph> narrow;
    std::unordered_map<char32_t, WideGlyph> wide;
    std::vector<std::string> problems;
};

// Reads a font in the hex format, one glyph a line: "CODE:BITS", the code point in hex and
// 32 hex digits for an 8x16 glyph or 64 for a 16x16 one.
FontGlyphs readHexFont(std::istream& text);

// Reads a PC screen font (PSF version 1) of 8x16 glyphs with its Unicode table.
FontGlyphs readPsf1Font(std::string_view bytes);

// Where a byte's glyph came from, best first.
enum class GlyphOrigin : std::uint8_t {
    preferredFont, // the preferred font's glyph for the byte's code point
    fallbackFont,  // the fallback font's 8-pixel-wide glyph
    lookAlike,     // either font's glyph for a code point that looks the same
    narrowedWide,  // the fallback font's 16-pixel-wide glyph, each pair of columns made one
};

struct GlyphChoice {
    Glyph glyph{};
    GlyphOrigin origin = GlyphOrigin::preferredFont;
    char32_t codePoint = 0; // the code point whose glyph was taken
};

struct GlyphChoices {
    std::array<GlyphChoice, 256> bytes{};
    std::vector<std::string> problems; // one for each byte that neither font can show
};

// Picks a glyph for every code page 437 byte: the preferred font's where it has one, else the
// fallback font's, in the order of GlyphOrigin.
GlyphChoices chooseGlyphs(const FontGlyphs& preferred, const FontGlyphs& fallback);

// C++ source that defines pcGlyphs() as `choices` give it.
std::string glyphTableSource(const GlyphChoices& choices);

} // namespace vorna
