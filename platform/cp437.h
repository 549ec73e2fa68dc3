#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorna {

// The Unicode glyph the PC shows for a code page 437 byte (control codes as their glyphs,
// 127 as the house sign).
char32_t cp437ToUnicode(std::uint8_t byte);

// The code page 437 byte whose glyph is `codePoint`, if there is one. Plain ASCII maps to
// itself; 0 to 31 map to their control codes only from their glyphs.
std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint);

// UTF-8 text of one code point.
std::string utf8Encode(char32_t codePoint);

// The UTF-8 glyph of a code page 437 byte.
std::string cp437ToUtf8(std::uint8_t byte);

// Decodes UTF-8 into code points; std::nullopt when the text is not valid UTF-8.
std::optional<std::u32string> utf8Decode(std::string_view text);

// A readable ASCII stand-in for a code page 437 byte, for terminals without UTF-8.
char cp437ToAscii(std::uint8_t byte);

// The VT100 alternate-character-set letter that draws a line, shade or block byte best
// ('q' horizontal line, 'a' checkerboard, ...); std::nullopt for bytes with no such glyph.
std::optional<char> cp437ToAcsLetter(std::uint8_t byte);

} // namespace vorna
