#pragma once

#include <array>
#include <cstdint>

namespace vorna {

inline constexpr int glyphWidthPx = 8;
inline constexpr int glyphHeightPx = 16;

// An 8x16 glyph: one byte a pixel row, top row first, the leftmost pixel in the high bit.
using Glyph = std::array<std::uint8_t, glyphHeightPx>;

using GlyphTable = std::array<Glyph, 256>;

// The glyph of every code page 437 byte, made from the system's fonts when the game is built.
const GlyphTable& pcGlyphs();

} // namespace vorna
