/*
 * Checks the icon drawings and the images made from them by reading each result back on its own
 * terms. PNG output is split into chunks, inflated and compared pixel by pixel with the drawing;
 * SVG output is painted again from its rectangles; the window's icon is compared with the drawing
 * of its size. The PNG tests depend on two helpers in turn: one yields the chunks by type, the
 * other inflates their pixel data. The PC palette is the common reference for colours.
 */
#include "packaging/icon/icon_image.h"
#include "platform/colour_map.h"
#include "platform/window/window_icon.h"
#include "tests/support/game_fixture.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using vorna::icon::Drawing;

std::vector<Drawing> shippedDrawings() {
    return vorna::icon::parseDrawings(vorna::testing::readWholeFile(
        vorna::testing::sourceDirectory() / "packaging/icon/vorna_icon.txt"));
}

// Reads four bytes, highest first: 00 00 01 00 gives 256. The cast to unsigned char keeps a byte
// of 80 hex or more from filling the upper bits with its sign, and at() throws if the string ends
// too soon.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    }
    return value;
}

unsigned byteAt(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes.at(at));
}

// A PNG read back chunk by chunk, each chunk's checksum checked on the way.
std::map<std::string, std::string> pngChunks(const std::string& png) {
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
    std::map<std::string, std::string> chunks;
    std::size_t at = 8;
    while (at < png.size()) {
        const std::uint32_t length = bigEndian(png, at);
        // The type is kept in front of the data because a chunk's checksum covers both, but not
        // the length before them.
        const std::string typed = png.substr(at + 4, 4 + length);
        const auto crc = ::crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                 static_cast<uInt>(typed.size()));
        EXPECT_EQ(bigEndian(png, at + 8 + length), crc) << typed.substr(0, 4);
        // Appended, not assigned: image data may be split over several chunks of one type, which
        // form a single stream.
        chunks[typed.substr(0, 4)] += typed.substr(4);
        // Length, type and checksum take 4 bytes each beside the data: a header of 13 bytes moves
        // the position from 8 to 33.
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    return chunks;
}

// The data of a zlib stream, inflated, with its framing and checksum checked by zlib: at most
// `size` bytes, and the stream ends where the data does.
std::string inflatedData(const std::string& stream, std::size_t size) {
    // One byte more than expected, so that a stream with too much data does not pass as a full
    // one: it comes out a byte too long for the caller's size check, or fails to inflate.
    std::string data(size + 1, '\0');
    uLongf length = data.size();
    // Goes in as the bytes available and comes back as the bytes consumed, so anything left after
    // the stream shows in the comparison below.
    uLong used = stream.size();
    EXPECT_EQ(::uncompress2(reinterpret_cast<Bytef*>(data.data()), &length,
                            reinterpret_cast<const Bytef*>(stream.data()), &used),
              Z_OK);
    EXPECT_EQ(used, stream.size());
    data.resize(length);
    return data;
}

TEST(IconDrawings, EachSizeComesFromTheLargestDrawingThatScalesToIt) {
    const std::vector<Drawing> drawings = shippedDrawings();
    // The drawing's size has to divide the wanted one: 48 is 3 times 16 but no multiple of 32, so
    // it takes the smaller drawing. A 0 on the right means that no drawing fits and the result is
    // null.
    const std::vector<std::pair<int, int>> cases = {
        {16, 16}, {32, 32}, {48, 16}, {64, 32}, {128, 32}, {256, 32}, {24, 0}, {8, 0}, {0, 0}};
    for (const auto& [size, drawingSize] : cases) {
        const Drawing* drawing = vorna::icon::drawingFor(drawings, size);
        EXPECT_EQ(drawing ? drawing->size : 0, drawingSize) << size;
    }
}

TEST(IconDrawings, FaultsNameTheLine) {
    // Comments count as lines: in the first case the short row is the drawing's second but the
    // text's third.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"# two by two\n06\n0\n", "line 3: a row of 1 pixels in a drawing 2 wide"},
        {"06\n0G\n", "line 2: \"G\" is neither a PC colour number nor \".\""},
        {"06\n", "the last drawing has 1 rows of 2 pixels: a drawing is square"},
        {"# nothing\n\n", "no drawing"},
    };
    for (const auto& [text, message] : cases) {
        try {
            vorna::icon::parseDrawings(text);
            ADD_FAILURE() << "no fault in " << text;
        } catch (const std::runtime_error& fault) {
            EXPECT_EQ(fault.what(), message);
        }
    }
}

TEST(IconPng, HoldsEveryPixelScaledInThePcPalette) {
    // The small drawing guarantees a transparent pixel and four squares that all differ, so
    // swapped rows or columns cannot go unnoticed.
    const std::vector<Drawing> drawings = {vorna::icon::parseDrawings("6F\n.E\n").front(),
                                           shippedDrawings().back()};
    for (const Drawing& drawing : drawings) {
        for (const int scale : {1, 3, 8}) {
            SCOPED_TRACE(std::to_string(drawing.size) + " pixels times " + std::to_string(scale));
            const int width = drawing.size * scale;
            // Not const, since the lookups below use []. A chunk that is absent then reads as an
            // empty string and fails its comparison.
            auto chunks = pngChunks(vorna::icon::pngImage(drawing, scale));
            const std::string& header = chunks["IHDR"];
            ASSERT_EQ(header.size(), 13u);
            EXPECT_EQ(bigEndian(header, 0), static_cast<std::uint32_t>(width));
            EXPECT_EQ(bigEndian(header, 4), static_cast<std::uint32_t>(width));
            // The length is given because the text contains zero bytes, which would end it early.
            // It asks for 8 bits a pixel, palette colours and no interlacing.
            EXPECT_EQ(header.substr(8), std::string("\x08\x03\x00\x00\x00", 5));
            const std::string& palette = chunks["PLTE"];
            // The 16 PC colours and one entry more, number 16, which stands for transparent
            // pixels. Its alpha below is 0, that of the others 255.
            ASSERT_EQ(palette.size(), 17u * 3);
            for (std::size_t colour = 0; colour < vorna::pcPalette.size(); ++colour) {
                const std::uint32_t rgb = byteAt(palette, colour * 3) << 16 |
                                          byteAt(palette, colour * 3 + 1) << 8 |
                                          byteAt(palette, colour * 3 + 2);
                EXPECT_EQ(rgb, vorna::pcPalette[colour]) << colour;
            }
            EXPECT_EQ(chunks["tRNS"], std::string(16, '\xFF') + '\0');
            EXPECT_TRUE(chunks.contains("IEND"));

            // Each line has a filter byte before its pixels: 2 pixels times 3 make 6 lines of 7
            // bytes, 42 in all.
            const auto size = static_cast<std::size_t>(width * (width + 1));
            const std::string pixels = inflatedData(chunks["IDAT"], size);
            ASSERT_EQ(pixels.size(), size);
            for (int y = 0; y < width; ++y) {
                const std::size_t line = static_cast<std::size_t>(y * (width + 1));
                // Filter 0 leaves the bytes as they are; with another one they would be
                // differences and could not be compared as colour numbers.
                ASSERT_EQ(pixels[line], '\0') << "filter of line " << y;
                for (int x = 0; x < width; ++x) {
                    // Whole division gives each drawn pixel a block: at scale 3, x of 0 to 2 reads
                    // column 0 and 3 to 5 column 1.
                    const int colour = drawing.at(y / scale, x / scale);
                    ASSERT_EQ(byteAt(pixels, line + 1 + static_cast<std::size_t>(x)),
                              colour == vorna::icon::transparent ? 16u : unsigned(colour))
                        << x << "," << y;
                }
            }
        }
    }
}

TEST(IconMaskable, ShowsTheDrawingWholeInsideTheSafeCircleOnItsCornerColour) {
    const Drawing drawing = shippedDrawings().back();
    // 192 and 512 are the sizes the page's manifest asks for; 57 the smallest that holds the
    // drawing once inside the circle.
    for (const int size : {57, 192, 512}) {
        SCOPED_TRACE(size);
        const vorna::icon::MaskablePlace place = vorna::icon::maskablePlace(drawing, size);
        const double side = place.scale * drawing.size;
        // Half the square's diagonal has to fit a radius of 0.4 times the size. For a drawing of
        // 32 at size 192 the limit is 76.8: scale 3 gives 67.9, and scale 4 would give 90.5.
        EXPECT_LE(side / std::sqrt(2.0), 0.4 * size);
        EXPECT_GT((side + drawing.size) / std::sqrt(2.0), 0.4 * size) << "a larger scale fits";
        // An odd remainder is rounded down: 32 pixels in 57 start at 12 and leave 13 on the far
        // side.
        EXPECT_EQ(place.offset, (size - place.scale * drawing.size) / 2);

        const std::string png = vorna::icon::maskablePngImage(drawing, size);
        auto chunks = pngChunks(png);
        EXPECT_EQ(bigEndian(chunks["IHDR"], 0), static_cast<std::uint32_t>(size));
        const auto bytes = static_cast<std::size_t>(size * (size + 1));
        const std::string pixels = inflatedData(chunks["IDAT"], bytes);
        ASSERT_EQ(pixels.size(), bytes);
        // Deflated: the blocks of dots and the ground around them take a small part of the
        // image's bytes, which a page caches when it is installed.
        EXPECT_LT(png.size(), bytes / 10);
        const auto pixel = [&](int x, int y) {
            return byteAt(pixels, static_cast<std::size_t>(y * (size + 1) + 1 + x));
        };
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const int row = y - place.offset;
                const int column = x - place.offset;
                // Has to be settled before dividing: -1 / 3 is 0, so a pixel just outside would
                // otherwise pass for the drawing's first row or column.
                const bool inside = row >= 0 && column >= 0 && row < side && column < side;
                const int colour =
                    inside ? drawing.at(row / place.scale, column / place.scale) : drawing.at(0, 0);
                ASSERT_EQ(pixel(x, y), unsigned(colour)) << x << "," << y;
            }
        }
    }
}

TEST(IconSvg, PaintsEveryPixelOnceInItsPcColour) {
    for (const Drawing& drawing :
         {vorna::icon::parseDrawings("66F\n.EE\n0.6\n").front(), shippedDrawings().back()}) {
        const std::string svg = vorna::icon::svgImage(drawing);
        const std::string size = std::to_string(drawing.size);
        EXPECT_NE(svg.find("viewBox=\"0 0 " + size + " " + size + "\""), std::string::npos);
        EXPECT_NE(svg.find("shape-rendering=\"crispEdges\""), std::string::npos);

        std::vector<int> painted(drawing.pixels.size(), vorna::icon::transparent);
        // Finds only rectangles one pixel high and written in exactly this form. One written
        // otherwise stays unpainted here, which the last comparison shows unless it was meant to
        // be transparent.
        const std::regex rect(
            R"re(<rect x="(\d+)" y="(\d+)" width="(\d+)" height="1" fill="#([0-9A-F]{6})"/>)re");
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect);
             it != std::sregex_iterator(); ++it) {
            const int x = std::stoi((*it)[1]);
            const int y = std::stoi((*it)[2]);
            const auto rgb = static_cast<std::uint32_t>(std::stoul((*it)[4], nullptr, 16));
            // Looks the colour number up from its RGB value; 16 means that the palette does not
            // have it.
            int colour = 0;
            while (colour < 16 && vorna::pcPalette[static_cast<std::size_t>(colour)] != rgb) {
                ++colour;
            }
            ASSERT_LT(colour, 16) << (*it)[4];
            for (int i = 0; i < std::stoi((*it)[3]); ++i) {
                int& pixel = painted.at(static_cast<std::size_t>(y * drawing.size + x + i));
                EXPECT_EQ(pixel, vorna::icon::transparent)
                    << "painted twice: " << x + i << "," << y;
                pixel = colour;
            }
        }
        // Squares that no rectangle covered are still transparent, so this finds missing pixels as
        // well as wrong ones.
        EXPECT_EQ(painted, drawing.pixels);
    }
}

TEST(WindowIcon, IsTheDrawingOf32PixelsInThePcColours) {
    const std::vector<Drawing> drawings = shippedDrawings();
    const Drawing* drawing = vorna::icon::drawingFor(drawings, 32);
    ASSERT_NE(drawing, nullptr);
    // A smaller drawing that scales to 32 would be returned as well if there were none of 32, so
    // the size is checked too.
    ASSERT_EQ(drawing->size, 32);
    const vorna::IconDrawing icon = vorna::windowIconDrawing();
    EXPECT_EQ(icon.size, 32);
    EXPECT_EQ(std::vector<int>(icon.colours.begin(), icon.colours.end()), drawing->pixels);
    const std::vector<std::uint32_t> pixels = vorna::iconPixels(icon);
    ASSERT_EQ(pixels.size(), drawing->pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const int colour = drawing->pixels[i];
        // The top byte is the alpha: an opaque black is FF000000 hex and so differs from a
        // transparent pixel, which is 0 throughout.
        EXPECT_EQ(pixels[i],
                  colour == vorna::icon::transparent
                      ? 0u
                      : 0xFF000000u | vorna::pcPalette.at(static_cast<std::size_t>(colour)))
            << i;
    }
}

} // namespace
