/*
 * Builds a table from byte value to what is sent, reading each byte once as an attribute for its
 * style and once as a character for its glyph.
 */
#include "platform/terminal/terminal_look.h"

#include "platform/cp437.h"

#include <string>

namespace vorna {

TerminalLook terminalLook(bool utf8, ColourDepth depth, std::string_view acsc,
                          bool hasLineDrawing) {
    TerminalLook look;
    for (std::size_t byte = 0; byte < look.glyphs.size(); ++byte) {
        const auto character = static_cast<std::uint8_t>(byte);
        look.styles[byte] = terminalStyle(character, depth);
        TerminalGlyph& glyph = look.glyphs[byte];
        if (utf8) {
            glyph.bytes = cp437ToUtf8(character);
            continue;
        }
        // Stays in place when no pair below matches.
        glyph.bytes = std::string(1, cp437ToAscii(character));
        const auto letter = cp437ToAcsLetter(character);
        // Steps by whole pairs, so an unpaired last letter is ignored: for 'q' in "lkqD", index 2
        // matches and 'D' is sent.
        for (std::size_t at = 0; letter && hasLineDrawing && at + 1 < acsc.size(); at += 2) {
            if (acsc[at] == *letter) {
                glyph = {std::string(1, acsc[at + 1]), true};
                break;
            }
        }
    }
    return look;
}

} // namespace vorna
