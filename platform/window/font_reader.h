#pragma once

#include "platform/window/glyphs.h"

#include <array>
#include <cstdint>
#include <istream>
#include <span>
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
    // A PC screen font's glyphs in its own order; empty for a hex font.
    std::vector<Glyph> ordered;
    std::vector<std::string> problems;
};

// Reads a font in the hex format, one glyph a line: "CODE:BITS", the code point in hex and
// 32 hex digits for an 8x16 glyph or 64 for a 16x16 one.
FontGlyphs readHexFont(std::istream& text);

// Reads a PC screen font (PSF version 1) of 8x16 glyphs with its Unicode table.
FontGlyphs readPsf1Font(std::string_view bytes);

// Reads either kind of font: a PC screen font by its magic number, else the hex format.
FontGlyphs readFont(std::string_view bytes);

// How a byte's glyph came from its font, best first.
enum class GlyphOrigin : std::uint8_t {
    ownGlyph,     // the font's glyph for the byte's code point
    lookAlike,    // the font's glyph for a code point that looks the same
    narrowedWide, // the font's 16-pixel-wide glyph, each pair of columns made one
    byteOrder,    // the font's glyph at the byte's place in a font of the PC's byte order
};

struct GlyphChoice {
    Glyph glyph{};
    std::size_t font = 0; // the font's place in the chain
    GlyphOrigin origin = GlyphOrigin::ownGlyph;
    char32_t codePoint = 0; // the code point whose glyph was taken
};

struct GlyphChoices {
    std::array<GlyphChoice, 256> bytes{};
    std::vector<std::string> problems; // one for each byte that no font can show
};

// Whether the PC draws two code page 437 bytes alike: only the blanks 0, 32 and 255 are.
bool pcDrawsAlike(std::uint8_t first, std::uint8_t second);

// Picks a glyph for every code page 437 byte from a chain of fonts, best first: the first
// font's own glyph for the byte's code point, else the next font's, and so on; then a
// look-alike's glyph, then a narrowed wide glyph, each from the first font that has one. A
// font's bitmap counts only where it is the byte's own: one that the font also gives another
// byte that the PC draws differently (single lines for double ones, say) is a stand-in.
GlyphChoices chooseGlyphs(std::span<const FontGlyphs> chain);

// Takes every code page 437 byte's glyph from its place in a PC screen font of the PC's byte
// order (byte n is glyph n), as a VGA's character generator holds them. The font's Unicode table
// must agree: each byte's code point names its glyph, or one of the same bitmap (byte 0's blank
// is named as 32's).
GlyphChoices glyphsInByteOrder(const FontGlyphs& font);

// C++ source that defines pcGlyphs() as `choices` give it; `about` says in its first comment
// where the glyphs come from, `fontNames` name the fonts in the comment of each glyph.
std::string glyphTableSource(const GlyphChoices& choices, std::span<const std::string> fontNames,
                             std::string_view about);

} // namespace vorna
