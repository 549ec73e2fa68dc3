#include "platform/cp437.h"

#include <array>
#include <string_view>

namespace vorna {

namespace {

// Glyphs of bytes 0 to 31 and 128 to 255; 32 to 126 are ASCII and 127 is the house sign.
// Byte 0 shows as a blank on the PC.
constexpr std::array<char32_t, 32> lowGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// Sixteen glyphs a row, as the code page is laid out.
// clang-format off
constexpr std::array<char32_t, 128> highGlyphs = {
    // 128
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 144
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // 160
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 176
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // 192
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // 208
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 224
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // 240
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};
// clang-format on

// ASCII stand-ins for bytes 0 to 31 and 128 to 255: the letter under the accent, a sign
// that looks alike, '+' for every corner and crossing.
constexpr std::string_view lowAscii = " @@****.#o#mfdd*><|!PS_|^v><L-^v";
constexpr std::string_view highAscii = "CueaaaaceeeiiiAA"
                                       "EaAooouuyOUcLYPf"
                                       "aiounNao?--%%!<>"
                                       ".:#|++++++|+++++"
                                       "++++-++++++++=++"
                                       "+++++++++++#####"
                                       "aBGpEsutFOWd8fen"
                                       "=+><()/~o..vn2# ";
static_assert(lowAscii.size() == 32 && highAscii.size() == 128);

// Alternate-character-set letters for bytes 176 to 223, only where the VT100's glyph for the
// letter looks like the PC's: the medium shade as the checkerboard, lines as lines (double
// ones as single). The light and dark shades and the blocks have no such glyph ('h' shows as
// a newline symbol there), so the three grounds keep their ASCII stand-ins and stay apart.
constexpr std::string_view boxAcs = " a xuuukkuxkjjjk"
                                    "mvwtqnttmlvwtqnv"
                                    "vwwmmllnnjl     ";
static_assert(boxAcs.size() == 48);

} // namespace

char32_t cp437ToUnicode(std::uint8_t byte) {
    if (byte < 32) {
        return lowGlyphs[byte];
    }
    if (byte == 127) {
        return U'\u2302';
    }
    if (byte > 127) {
        return highGlyphs[byte - 128];
    }
    return static_cast<char32_t>(byte);
}

std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint) {
    if (codePoint >= 32 && codePoint < 127) {
        return static_cast<std::uint8_t>(codePoint);
    }
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != 32 && cp437ToUnicode(static_cast<std::uint8_t>(byte)) == codePoint) {
            return static_cast<std::uint8_t>(byte);
        }
    }
    return std::nullopt;
}

std::string utf8Encode(char32_t codePoint) {
    std::string out;
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

std::string cp437ToUtf8(std::uint8_t byte) {
    return utf8Encode(cp437ToUnicode(byte));
}

std::optional<std::u32string> utf8Decode(std::string_view text) {
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t codePoint = 0;
        if (lead < 0x80) {
            codePoint = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            codePoint = lead & 0x07;
        } else {
            return std::nullopt;
        }
        if (i + static_cast<std::size_t>(extra) >= text.size()) {
            return std::nullopt;
        }
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        out += codePoint;
        i += 1 + static_cast<std::size_t>(extra);
    }
    return out;
}

char cp437ToAscii(std::uint8_t byte) {
    if (byte < 32) {
        return lowAscii[byte];
    }
    if (byte == 127) {
        return '^';
    }
    if (byte > 127) {
        return highAscii[byte - 128];
    }
    return static_cast<char>(byte);
}

std::optional<char> cp437ToAcsLetter(std::uint8_t byte) {
    if (byte >= 176 && byte <= 223 && boxAcs[byte - 176] != ' ') {
        return boxAcs[byte - 176];
    }
    return std::nullopt;
}

} // namespace vorna
