/*
 * Parses text drawings of PC colour numbers and turns them into SVG, PNG and C++ source, all
 * returned as strings. parseDrawings checks every row, so the writers can index the palette with
 * the pixels without testing them again. Both PNG makers go through squarePng, handing it a
 * function that gives the colour at each output pixel; the chunk, checksum and compression helpers
 * serve it alone. Malformed text and failed compression throw std::runtime_error.
 */
#include "packaging/icon/icon_image.h"

#include "platform/colour_map.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <zlib.h>

namespace vorna::icon {

namespace {

// The palette index of transparent pixels: the one after the sixteen PC colours.
constexpr int transparentIndex = static_cast<int>(pcPalette.size());

// Only capitals count as hex digits: 'B' gives 11, but 'b' gives -2. The -2 must stay below
// `transparent`, since parseDrawings tells a bad character by that comparison.
int colourNumber(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c == '.') {
        return transparent;
    }
    return -2;
}

// PNG stores its integers with the highest byte first, whatever the machine's own order: 16 is
// written as 00 00 00 10.
void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

const Bytef* zlibBytes(std::string_view bytes) {
    return reinterpret_cast<const Bytef*>(bytes.data());
}

// The length counts the data alone, while the CRC covers the type and the data; so the two are
// joined before the checksum is taken.
void appendChunk(std::string& out, std::string_view type, std::string_view data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::string typed(type);
    typed += data;
    out += typed;
    appendBigEndian(out, static_cast<std::uint32_t>(
                             ::crc32(0, zlibBytes(typed), static_cast<uInt>(typed.size()))));
}

// The image data as a zlib stream, deflated as tightly as zlib can: a block of dots repeats
// along its row and a row down the block, which deflate takes as copies. The same data gives
// the same bytes at every build.
std::string zlibDeflated(std::string_view data) {
    // compressBound gives the worst-case size, so the buffer is large enough at the outset.
    // compress2 then overwrites `size` with the length really used, and the string is cut to it.
    uLongf size = ::compressBound(data.size());
    std::string out(size, '\0');
    if (::compress2(reinterpret_cast<Bytef*>(out.data()), &size, zlibBytes(data), data.size(),
                    Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("the image data could not be compressed");
    }
    out.resize(size);
    return out;
}

std::string hexColour(std::uint32_t rgb) {
    // Room for "#", six digits and the closing NUL; the mask below keeps the number to six digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}

} // namespace

// `rows` counts the finished rows of the current drawing, and 0 means that the next row starts a
// new one. The first row's width sets the size, so after 16 rows of 16 pixels the next row opens
// another drawing, with or without a blank line between them. Blank lines and lines starting with
// "#" are skipped even inside a drawing, but still count in the line numbers of the messages.
std::vector<Drawing> parseDrawings(std::string_view text) {
    std::vector<Drawing> drawings;
    int lineNumber = 0;
    int rows = 0;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        // The last line may lack a newline; then `end` is already the text's size, and removing
        // one more character would run past its end.
        text.remove_prefix(std::min(end + 1, text.size()));
        ++lineNumber;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto fail = [lineNumber](const std::string& what) {
            throw std::runtime_error("line " + std::to_string(lineNumber) + ": " + what);
        };
        if (rows == 0) {
            drawings.push_back({static_cast<int>(line.size()), {}});
        }
        Drawing& drawing = drawings.back();
        if (static_cast<int>(line.size()) != drawing.size) {
            fail("a row of " + std::to_string(line.size()) + " pixels in a drawing " +
                 std::to_string(drawing.size) + " wide");
        }
        for (const char c : line) {
            const int colour = colourNumber(c);
            if (colour < transparent) {
                fail(std::string("\"") + c + "\" is neither a PC colour number nor \".\"");
            }
            drawing.pixels.push_back(colour);
        }
        rows = rows + 1 == drawing.size ? 0 : rows + 1;
    }
    // A count other than 0 here means that the text ended in the middle of a drawing.
    if (rows != 0) {
        throw std::runtime_error("the last drawing has " + std::to_string(rows) + " rows of " +
                                 std::to_string(drawings.back().size) +
                                 " pixels: a drawing is square");
    }
    if (drawings.empty()) {
        throw std::runtime_error("no drawing");
    }
    return drawings;
}

// Picks the largest drawing that scales to `size` by a whole number: with drawings of 16 and 32,
// size 64 takes 32, but 48 takes 16. Returns null if none divides `size` or it is not positive.
// The result points into `drawings`, so it holds only while that vector lives unchanged.
const Drawing* drawingFor(const std::vector<Drawing>& drawings, int size) {
    const Drawing* best = nullptr;
    for (const Drawing& drawing : drawings) {
        if (size > 0 && size % drawing.size == 0 && (!best || drawing.size > best->size)) {
            best = &drawing;
        }
    }
    return best;
}

std::string svgImage(const Drawing& drawing) {
    const std::string size = std::to_string(drawing.size);
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" height=\"" +
                      size + "\" viewBox=\"0 0 " + size + " " + size +
                      "\" shape-rendering=\"crispEdges\">\n";
    for (int row = 0; row < drawing.size; ++row) {
        int column = 0;
        // Neighbouring pixels of one colour become a single rectangle: columns 3 to 6 alike give x
        // 3 and width 4. Transparent runs write nothing.
        while (column < drawing.size) {
            const int colour = drawing.at(row, column);
            int end = column + 1;
            while (end < drawing.size && drawing.at(row, end) == colour) {
                ++end;
            }
            if (colour != transparent) {
                out += "<rect x=\"" + std::to_string(column) + "\" y=\"" + std::to_string(row) +
                       "\" width=\"" + std::to_string(end - column) + "\" height=\"1\" fill=\"" +
                       hexColour(pcPalette[static_cast<std::size_t>(colour)]) + "\"/>\n";
            }
            column = end;
        }
    }
    out += "</svg>\n";
    return out;
}

namespace {

// A square PNG `width` pixels across, each pixel's colour number (or transparent) from `colourAt`:
// an indexed image whose palette is the PC colours in their own order, plus one transparent entry.
template <typename ColourAt> std::string squarePng(int width, ColourAt colourAt) {
    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    // The length is given because the bytes include zeros, at which a plain C string would end.
    header += std::string("\x08\x03\x00\x00\x00", 5); // 8-bit palette indices, no interlace

    std::string palette;
    for (const std::uint32_t rgb : pcPalette) {
        palette += static_cast<char>((rgb >> 16) & 0xFF);
        palette += static_cast<char>((rgb >> 8) & 0xFF);
        palette += static_cast<char>(rgb & 0xFF);
    }
    palette += std::string(3, '\0');
    // One alpha byte for each palette entry, in the same order: the PC colours opaque, the extra
    // entry fully clear.
    std::string alpha(pcPalette.size(), '\xFF');
    alpha += '\0';

    std::string scanlines;
    for (int y = 0; y < width; ++y) {
        // Each row is led by its filter byte, so a 16-pixel row takes 17 bytes.
        scanlines += '\0'; // no filter
        for (int x = 0; x < width; ++x) {
            const int colour = colourAt(x, y);
            scanlines += static_cast<char>(colour == transparent ? transparentIndex : colour);
        }
    }

    std::string out = "\x89PNG\r\n\x1A\n";
    // The order matters to PNG readers: IHDR first, the palette before its transparency, both
    // before the image data, and IEND last.
    appendChunk(out, "IHDR", header);
    appendChunk(out, "PLTE", palette);
    appendChunk(out, "tRNS", alpha);
    appendChunk(out, "IDAT", zlibDeflated(scanlines));
    appendChunk(out, "IEND", "");
    return out;
}

} // namespace

std::string pngImage(const Drawing& drawing, int scale) {
    return squarePng(drawing.size * scale,
                     [&](int x, int y) { return drawing.at(y / scale, x / scale); });
}

// For a drawing of 16 and a size of 192, scale 6 gives a side of 96, which fits, and 7 gives 112,
// which does not; the offset is then (192 - 96) / 2 = 48. Scale 1 is taken without a test, so a
// drawing is never shrunk.
MaskablePlace maskablePlace(const Drawing& drawing, int size) {
    // The largest whole scale whose square lies inside the circle of 40 % of the size about
    // the middle, which every mask keeps: half its diagonal, scale * drawing.size / sqrt(2), at
    // most 0.4 * size, that is 25 * scale^2 * drawing.size^2 <= 8 * size^2.
    const auto fits = [&](long long scale) {
        const long long across = scale * drawing.size;
        return 25 * across * across <= 8LL * size * size;
    };
    int scale = 1;
    while (fits(scale + 1)) {
        ++scale;
    }
    const int side = scale * drawing.size;
    return {scale, (size - side) / 2};
}

std::string maskablePngImage(const Drawing& drawing, int size) {
    const MaskablePlace place = maskablePlace(drawing, size);
    const int side = place.scale * drawing.size;
    // The top left pixel's colour fills the margin and every transparent pixel, with black (0) if
    // that corner is itself transparent; so the image has no clear pixels.
    const int corner = drawing.at(0, 0);
    const int ground = corner == transparent ? 0 : corner;
    return squarePng(size, [&](int x, int y) {
        const int column = x - place.offset;
        const int row = y - place.offset;
        // This must come before the divisions: they round towards zero, so a column of -1 would
        // otherwise read the drawing's column 0.
        if (column < 0 || row < 0 || column >= side || row >= side) {
            return ground;
        }
        const int colour = drawing.at(row / place.scale, column / place.scale);
        return colour == transparent ? ground : colour;
    });
}

std::string windowIconSource(const Drawing& drawing) {
    std::string out = "// Made from the icon's drawing when the game is built.\n"
                      "#include \"platform/window/window_icon.h\"\n\n"
                      "namespace vorna {\n\n"
                      "IconDrawing windowIconDrawing() {\n"
                      "    static constexpr signed char colours[] = {";
    // Sixteen numbers to a line; the comma after the last one is allowed in a C++ initialiser.
    for (std::size_t i = 0; i < drawing.pixels.size(); ++i) {
        out += (i % 16 == 0 ? "\n        " : " ") + std::to_string(drawing.pixels[i]) + ",";
    }
    out += "\n    };\n    return {" + std::to_string(drawing.size) +
           ", colours};\n}\n\n} // namespace vorna\n";
    return out;
}

} // namespace vorna::icon
