/*
 * Reads bitmap fonts, picks a glyph for each of the 256 bytes of code page 437, and writes the
 * result out as C++ source. readFont tells the two formats apart and fills a FontGlyphs with
 * bitmaps by code point and, for PSF, also in file order. From there chooseGlyphs searches a chain
 * of fonts, or glyphsInByteOrder takes one font's first 256 glyphs as they stand; glyphTableSource
 * prints either result. Bad input does not throw by design: it is noted in a `problems` list
 * beside whatever could be read, so that list has to be looked at before the glyphs are used.
 */
#include "platform/window/font_reader.h"

#include "platform/cp437.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <sstream>
#include <utility>

namespace vorna {

namespace {

// The whole view must be hex digits that fit 32 bits: "41" gives 65, while "4G", an empty view and
// nine digits starting with 1 give nothing. from_chars alone would accept "4G" as 4, hence the
// check of `stop`.
std::optional<std::uint32_t> parseHex(std::string_view digits) {
    std::uint32_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, 16);
    if (digits.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Sixteen rows of `digitsPerRow` hex digits each.
template <typename Rows> std::optional<Rows> parseRows(std::string_view bits, int digitsPerRow) {
    using Row = typename Rows::value_type;
    Rows rows{};
    for (std::size_t row = 0; row < rows.size(); ++row) {
        // With two digits to a row, row 3 is characters 6 and 7. The length of `bits` must already
        // be checked, since substr throws when a row would start past the end.
        const auto digits = bits.substr(row * static_cast<std::size_t>(digitsPerRow),
                                        static_cast<std::size_t>(digitsPerRow));
        const auto value = parseHex(digits);
        if (!value) {
            return std::nullopt;
        }
        rows[row] = static_cast<Row>(*value);
    }
    return rows;
}

// A narrow row is 8 pixels, two hex digits, and a wide one 16 pixels, four digits; over 16 rows
// that makes 32 and 64.
constexpr std::size_t narrowDigits = 2 * glyphHeightPx;
constexpr std::size_t wideDigits = 4 * glyphHeightPx;

constexpr std::uint8_t psf1Magic0 = 0x36;
constexpr std::uint8_t psf1Magic1 = 0x04;
constexpr std::uint8_t psf1Has512Glyphs = 0x01;
constexpr std::uint8_t psf1HasUnicodeTable = 0x02;
constexpr std::size_t psf1HeaderSize = 4;
constexpr std::uint16_t psf1SequenceStart = 0xFFFE;
constexpr std::uint16_t psf1GlyphEnd = 0xFFFF;

// Code points whose glyphs look the same, for a code point neither font has.
constexpr std::pair<char32_t, char32_t> lookAlikes[] = {
    {U'\u00A0', U' '},      // no-break space, a space
    {U'\u2219', U'\u00B7'}, // bullet operator, middle dot
    {U'\u00DF', U'\u03B2'}, // sharp s, beta
    {U'\u00B5', U'\u03BC'}, // micro sign, mu
    {U'\u03A9', U'\u2126'}, // omega, ohm sign
};

std::optional<Glyph> narrowGlyph(const FontGlyphs& font, char32_t codePoint) {
    const auto found = font.narrow.find(codePoint);
    if (found == font.narrow.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Each pair of columns becomes one, set where either was.
Glyph narrowed(const WideGlyph& wide) {
    Glyph glyph{};
    for (std::size_t row = 0; row < wide.size(); ++row) {
        for (int column = 0; column < glyphWidthPx; ++column) {
            // Column 0 reads bits 15 and 14, column 7 bits 1 and 0. A row of 0xC001 has its first
            // and last pairs set and becomes 0x81.
            const unsigned pair = (wide[row] >> (14 - 2 * column)) & 0b11U;
            if (pair != 0) {
                glyph[row] = static_cast<std::uint8_t>(glyph[row] | 0x80U >> column);
            }
        }
    }
    return glyph;
}

// The bitmaps a font gives the bytes' own code points.
using ByteBitmaps = std::array<std::optional<Glyph>, 256>;

ByteBitmaps bitmapsOfBytes(const FontGlyphs& font) {
    ByteBitmaps bitmaps;
    for (int byte = 0; byte < 256; ++byte) {
        // A code point the font lacks leaves an empty entry, which equals no glyph in ownIn.
        bitmaps[static_cast<std::size_t>(byte)] =
            narrowGlyph(font, cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    }
    return bitmaps;
}

// Whether `glyph` can be the byte's own in a font: no byte that the PC draws differently gets
// the same bitmap from it.
bool ownIn(const ByteBitmaps& bitmaps, std::uint8_t byte, const Glyph& glyph) {
    for (int other = 0; other < 256; ++other) {
        // If a font draws two different characters with one bitmap, neither may use it, as the
        // player could not tell them apart. The blanks may share theirs, because pcDrawsAlike
        // treats them as one.
        if (bitmaps[static_cast<std::size_t>(other)] == glyph &&
            !pcDrawsAlike(byte, static_cast<std::uint8_t>(other))) {
            return false;
        }
    }
    return true;
}

// Three passes, from the best source to the poorest: the byte's own glyph, a look-alike, a wide
// glyph squeezed to half its width. Each pass tries the whole chain before the next begins, so a
// later font's own glyph beats an earlier font's look-alike. Within a pass the earlier font wins.
std::optional<GlyphChoice> choose(std::uint8_t byte, std::span<const FontGlyphs> chain,
                                  std::span<const ByteBitmaps> bitmaps) {
    const char32_t codePoint = cp437ToUnicode(byte);
    const auto usable = [&](std::size_t font, const std::optional<Glyph>& glyph) {
        // Look-alikes and narrowed glyphs are tested against the same font's own bitmaps too, so a
        // substitute cannot pass for another character of that font.
        return glyph && ownIn(bitmaps[font], byte, *glyph);
    };
    for (std::size_t font = 0; font < chain.size(); ++font) {
        if (const auto& glyph = bitmaps[font][byte]; usable(font, glyph)) {
            return GlyphChoice{*glyph, font, GlyphOrigin::ownGlyph, codePoint};
        }
    }
    for (const auto& [original, alike] : lookAlikes) {
        // The pairs work one way: micro sign may borrow mu, but mu does not borrow micro sign.
        if (original != codePoint) {
            continue;
        }
        for (std::size_t font = 0; font < chain.size(); ++font) {
            if (const auto glyph = narrowGlyph(chain[font], alike); usable(font, glyph)) {
                return GlyphChoice{*glyph, font, GlyphOrigin::lookAlike, alike};
            }
        }
    }
    for (std::size_t font = 0; font < chain.size(); ++font) {
        const auto wide = chain[font].wide.find(codePoint);
        // Only the code point itself is looked up here; look-alikes are not tried among the wide
        // glyphs.
        if (wide == chain[font].wide.end()) {
            continue;
        }
        if (const std::optional<Glyph> glyph = narrowed(wide->second); usable(font, glyph)) {
            return GlyphChoice{*glyph, font, GlyphOrigin::narrowedWide, codePoint};
        }
    }
    return std::nullopt;
}

std::string codePointName(char32_t codePoint) {
    char text[16];
    // Padded to at least four digits: 65 gives U+0041. Eight digits, the longest case, still fit
    // the buffer.
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
    return text;
}

// The suffix for the generated table's comments; it is empty unless another glyph had to stand in.
constexpr const char* originName(GlyphOrigin origin) {
    switch (origin) {
    case GlyphOrigin::ownGlyph:
    case GlyphOrigin::byteOrder:
        return "";
    case GlyphOrigin::lookAlike:
        return ", look-alike";
    case GlyphOrigin::narrowedWide:
        return ", narrowed wide glyph";
    }
    return "";
}

} // namespace

// Each line is a code point, a colon and the glyph's digits. A bad line is noted with its number
// and skipped, and reading goes on, so one pass reports all of them.
FontGlyphs readHexFont(std::istream& text) {
    FontGlyphs font;
    std::string line;
    // The count rises for blank and bad lines too, so a reported number matches the file.
    for (int number = 1; std::getline(text, line); ++number) {
        // With Windows line ends the carriage return would make 32 digits 33, and every glyph
        // would be refused.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        const auto problem = [&](std::string_view what) {
            font.problems.push_back("line " + std::to_string(number) + ": " + std::string(what));
        };
        const std::string_view view = line;
        const auto colon = view.find(':');
        const auto codePoint =
            colon == std::string_view::npos ? std::nullopt : parseHex(view.substr(0, colon));
        if (!codePoint) {
            problem("no hex code point before a colon");
            continue;
        }
        const std::string_view bits = view.substr(colon + 1);
        if (bits.size() == narrowDigits) {
            if (const auto glyph = parseRows<Glyph>(bits, 2)) {
                // emplace keeps the first glyph when a code point comes twice.
                font.narrow.emplace(char32_t{*codePoint}, *glyph);
                continue;
            }
        } else if (bits.size() == wideDigits) {
            if (const auto glyph = parseRows<WideGlyph>(bits, 4)) {
                font.wide.emplace(char32_t{*codePoint}, *glyph);
                continue;
            }
        }
        // Reached by a wrong length and also by a right length with a character that is not hex.
        problem("the glyph is not 32 or 64 hex digits");
    }
    return font;
}

// The layout is a four-byte header, the bitmaps, then a table listing each glyph's code points.
// The checks run in that order and stop at the first failure, because later offsets depend on
// earlier fields.
FontGlyphs readPsf1Font(std::string_view bytes) {
    FontGlyphs font;
    const auto byteAt = [&](std::size_t index) { return static_cast<std::uint8_t>(bytes[index]); };
    // The size is tested first, since byteAt does not check its index.
    if (bytes.size() < psf1HeaderSize || byteAt(0) != psf1Magic0 || byteAt(1) != psf1Magic1) {
        font.problems.emplace_back("not a PSF version 1 font");
        return font;
    }
    const std::uint8_t mode = byteAt(2);
    const std::size_t height = byteAt(3);
    if (height != glyphHeightPx) {
        font.problems.push_back("its glyphs are " + std::to_string(height) +
                                " pixels high, not 16");
        return font;
    }
    if ((mode & psf1HasUnicodeTable) == 0) {
        font.problems.emplace_back("it has no Unicode table");
        return font;
    }
    const std::size_t glyphCount = (mode & psf1Has512Glyphs) != 0 ? 512 : 256;
    // The table starts at 4 + 256 * 16 = 4100, or at 8196 with 512 glyphs.
    const std::size_t tableStart = psf1HeaderSize + glyphCount * glyphHeightPx;
    if (bytes.size() < tableStart) {
        font.problems.emplace_back("it ends inside its glyphs");
        return font;
    }
    for (std::size_t glyph = 0; glyph < glyphCount; ++glyph) {
        // Every bitmap is kept in file order, named by the table or not; glyphsInByteOrder relies
        // on this.
        Glyph& rows = font.ordered.emplace_back();
        for (std::size_t row = 0; row < rows.size(); ++row) {
            rows[row] = byteAt(psf1HeaderSize + glyph * glyphHeightPx + row);
        }
    }
    std::size_t position = tableStart;
    for (std::size_t glyph = 0; glyph < glyphCount; ++glyph) {
        bool inSequence = false;
        while (true) {
            // The bitmaps and the names read so far stay in the font that is returned.
            if (position + 2 > bytes.size()) {
                font.problems.emplace_back("its Unicode table ends early");
                return font;
            }
            // Entries are little-endian: the bytes 41 00 give 0x0041.
            const auto entry =
                static_cast<std::uint16_t>(byteAt(position) | byteAt(position + 1) << 8);
            position += 2;
            if (entry == psf1GlyphEnd) {
                break;
            }
            // A sequence of code points (a letter and its accents) is no single code point.
            if (entry == psf1SequenceStart) {
                // The glyph's single code points come before its sequences, so everything from
                // here to its end mark is passed over.
                inSequence = true;
                continue;
            }
            if (!inSequence) {
                // If two glyphs name the same code point, the first keeps it.
                font.narrow.emplace(char32_t{entry}, font.ordered[glyph]);
            }
        }
    }
    return font;
}

FontGlyphs readFont(std::string_view bytes) {
    // A hex font can also begin with 0x36, the digit 6, but its second character is never 0x04.
    // Input shorter than two bytes is read as text, and empty input gives an empty font with no
    // problem noted.
    const bool screenFont = bytes.size() >= 2 &&
                            static_cast<std::uint8_t>(bytes[0]) == psf1Magic0 &&
                            static_cast<std::uint8_t>(bytes[1]) == psf1Magic1;
    if (screenFont) {
        return readPsf1Font(bytes);
    }
    std::istringstream text{std::string(bytes)};
    return readHexFont(text);
}

bool pcDrawsAlike(std::uint8_t first, std::uint8_t second) {
    const auto blank = [](std::uint8_t byte) { return byte == 0 || byte == ' ' || byte == 255; };
    return first == second || (blank(first) && blank(second));
}

// The bitmaps are gathered once per font, in the chain's order, so one index serves both lists. A
// byte without a usable glyph keeps its default entry and adds a problem, and the other bytes are
// still chosen.
GlyphChoices chooseGlyphs(std::span<const FontGlyphs> chain) {
    std::vector<ByteBitmaps> bitmaps;
    for (const FontGlyphs& font : chain) {
        bitmaps.push_back(bitmapsOfBytes(font));
    }
    GlyphChoices choices;
    for (int byte = 0; byte < 256; ++byte) {
        const auto code = static_cast<std::uint8_t>(byte);
        if (const auto choice = choose(code, chain, bitmaps)) {
            choices.bytes[code] = *choice;
        } else {
            choices.problems.push_back("byte " + std::to_string(byte) + " (" +
                                       codePointName(cp437ToUnicode(code)) +
                                       ") has no glyph of its own in any font");
        }
    }
    return choices;
}

// Glyph 65 goes to byte 65 whatever the Unicode table says. The table serves only as a check: a
// mismatch is noted, but the glyph is still placed.
GlyphChoices glyphsInByteOrder(const FontGlyphs& font) {
    GlyphChoices choices;
    // A font read from hex text has no glyphs in file order, so it ends here.
    if (font.ordered.size() < choices.bytes.size()) {
        choices.problems.emplace_back("the font has fewer than 256 glyphs");
        return choices;
    }
    for (int byte = 0; byte < 256; ++byte) {
        const auto code = static_cast<std::uint8_t>(byte);
        const char32_t codePoint = cp437ToUnicode(code);
        const Glyph& glyph = font.ordered[code];
        // The font index is 0 because there is just one font.
        choices.bytes[code] = {glyph, 0, GlyphOrigin::byteOrder, codePoint};
        // A code point may name another glyph of the same bitmap: byte 0's blank names 32's.
        const auto named = font.narrow.find(codePoint);
        if (named == font.narrow.end() || named->second != glyph) {
            choices.problems.push_back("byte " + std::to_string(byte) + " is glyph " +
                                       std::to_string(byte) + ", but the Unicode table gives " +
                                       codePointName(codePoint) + " another glyph or none");
        }
    }
    return choices;
}

// `about` becomes a one-line comment, so it must hold no line break. Problems in `choices` are not
// looked at here: a byte without a glyph is printed with its default entry.
std::string glyphTableSource(const GlyphChoices& choices, std::span<const std::string> fontNames,
                             std::string_view about) {
    std::string source =
        "// " + std::string(about) +
        "\n// Made by vorna_make_glyphs when the game is built; not to be edited.\n"
        "#include \"platform/window/glyphs.h\"\n\n"
        "namespace vorna {\n\n"
        "const GlyphTable& pcGlyphs() {\n"
        "    static constexpr GlyphTable table = {{\n";
    for (std::size_t byte = 0; byte < choices.bytes.size(); ++byte) {
        const GlyphChoice& choice = choices.bytes[byte];
        source += "        {{";
        for (std::size_t row = 0; row < choice.glyph.size(); ++row) {
            char hex[8];
            // The longest piece, a comma, a space and 0xFF, takes seven of the eight bytes with
            // its terminator.
            std::snprintf(hex, sizeof hex, "%s0x%02X", row == 0 ? "" : ", ", choice.glyph[row]);
            source += hex;
        }
        // A font index without a name is still printed, as "font 2" for index 2.
        const std::string font = choice.font < fontNames.size()
                                     ? fontNames[choice.font]
                                     : "font " + std::to_string(choice.font);
        source += "}}, // " + std::to_string(byte) + ": " + codePointName(choice.codePoint) + ", " +
                  font + originName(choice.origin) + "\n";
    }
    source += "    }};\n"
              "    return table;\n"
              "}\n\n"
              "} // namespace vorna\n";
    return source;
}

} // namespace vorna
