#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorna::icon {

inline constexpr int transparent = -1;

// A square picture drawn in the sixteen PC colours: each pixel a colour number or transparent.
struct Drawing {
    int size = 0;
    std::vector<int> pixels; // row by row, top row first
    int at(int row, int column) const {
        return pixels[static_cast<std::size_t>(row * size + column)];
    }
};

// Reads the drawings of a text, one after another: one line per pixel row, one character per
// pixel, a PC colour number in hexadecimal (0 to F) or "." for transparent; a drawing ends with
// as many rows as its first row has pixels. Empty lines and lines starting with "#" are skipped.
// Throws std::runtime_error naming the line when a row's width or a character is wrong, or when
// the text ends inside a drawing or holds none.
std::vector<Drawing> parseDrawings(std::string_view text);

// The largest of the drawings whose size divides `size`, so that it scales to it crisply; null
// when there is none.
const Drawing* drawingFor(const std::vector<Drawing>& drawings, int size);

// The drawing as SVG: one rectangle per run of equal pixels in a row, with crisp edges.
std::string svgImage(const Drawing& drawing);

// The drawing as a PNG whose every pixel is a `scale` by `scale` block: an indexed image whose
// palette is the PC colours in their own order, plus one transparent entry; its data deflated.
std::string pngImage(const Drawing& drawing, int scale);

// Where a maskable icon of `size` pixels shows the drawing: at the largest whole `scale` that
// keeps it inside the circle every mask keeps (40 % of the size about the middle), `offset`
// pixels from the top and the left edge.
struct MaskablePlace {
    int scale = 1;
    int offset = 0;
};
MaskablePlace maskablePlace(const Drawing& drawing, int size);

// The drawing as a maskable icon of `size` by `size` pixels: placed by maskablePlace on the
// colour of its top left pixel (black where that is transparent), which a mask may cut.
std::string maskablePngImage(const Drawing& drawing, int size);

// C++ source that defines windowIconDrawing() (platform/window/window_icon.h) as the drawing.
std::string windowIconSource(const Drawing& drawing);

} // namespace vorna::icon
