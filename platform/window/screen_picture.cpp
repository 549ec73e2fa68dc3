/*
 * Draws the text screen into a buffer of colours and keeps what it last drew, so that the next
 * frame repaints only cells that look different. draw compares each cell with the remembered
 * screen, cursor place and blink phase, repaints those that differ, and only then remembers the
 * new frame. The blink functions work from the time given: one tells the phase to draw with, the
 * other when to draw again.
 */
#include "platform/window/screen_picture.h"

#include "platform/colour_map.h"
#include "platform/window/glyphs.h"

#include <algorithm>

namespace vorna {

namespace {

constexpr std::uint8_t blinkBit = 0x80;

// The line-drawing codes whose ninth column repeats the eighth, so that their lines join.
constexpr bool repeatsEighthColumn(std::uint8_t character) {
    return character >= 192 && character <= 223;
}

// The cursor is an underline over the cell's last two pixel rows.
constexpr int cursorFirstRowPx = cellHeightPx - 2;
constexpr unsigned fullCellRow = (1U << cellWidthPx) - 1;

bool blinks(const Cell& cell) {
    return (cell.attribute & blinkBit) != 0;
}

bool anyCellBlinks(const Screen& screen) {
    return std::any_of(screen.begin(), screen.end(), [](const auto& row) {
        return std::any_of(row.begin(), row.end(), [](const Cell& cell) { return blinks(cell); });
    });
}

// The next multiple of half `cycle` after `now`.
std::chrono::microseconds nextHalfCycle(std::chrono::microseconds now,
                                        std::chrono::microseconds cycle) {
    // Dividing and adding one gives a time strictly after `now`, even on a boundary, so the wait
    // is never zero: with a 250 ms cycle, both 125 ms and 130 ms give 250 ms.
    const auto half = cycle / 2;
    return (now / half + 1) * half;
}

} // namespace

BlinkPhase blinkPhaseAt(std::chrono::microseconds now) {
    return {now % glyphBlinkCycle < glyphBlinkCycle / 2,
            now % cursorBlinkCycle < cursorBlinkCycle / 2};
}

std::optional<std::chrono::microseconds>
nextBlinkChange(std::chrono::microseconds now, const Screen& screen, const CursorState& cursor) {
    std::optional<std::chrono::microseconds> next;
    // A visible cursor counts even in its hidden half, since it has to come back.
    if (cursor.visible) {
        next = nextHalfCycle(now, cursorBlinkCycle);
    }
    if (anyCellBlinks(screen)) {
        const auto glyphChange = nextHalfCycle(now, glyphBlinkCycle);
        next = next ? std::min(*next, glyphChange) : glyphChange;
    }
    return next;
}

ScreenPicture::ScreenPicture()
    : pixels_(static_cast<std::size_t>(pictureWidthPx) * pictureHeightPx, pcPalette[0]) {
    // A frame adds at most one rectangle a text row, so draw never has to grow the list.
    changes_.reserve(screenRows);
}

std::uint32_t ScreenPicture::pixel(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * pictureWidthPx + static_cast<std::size_t>(x)];
}

std::optional<ScreenPicture::CellPlace> ScreenPicture::cursorPlace(const CursorState& cursor,
                                                                   BlinkPhase phase) {
    // A cursor in its hidden half has no place, so changed() sees its blinking as the cursor
    // leaving and returning.
    if (!cursor.visible || !phase.cursorShown) {
        return std::nullopt;
    }
    // A cursor waiting past the last column shows in it.
    return CellPlace{std::clamp(cursor.row, 1, screenRows) - 1,
                     std::clamp(cursor.column, 1, screenColumns) - 1};
}

bool ScreenPicture::changed(CellPlace place, const Cell& cell, BlinkPhase phase,
                            std::optional<CellPlace> cursor) const {
    // `drawn_` forces the first frame, where a cell equal to the initial `shown_` would otherwise
    // pass as already drawn.
    if (!drawn_ || cell != shown_[place.row][place.column]) {
        return true;
    }
    if (blinks(cell) && phase.glyphsShown != shownPhase_.glyphsShown) {
        return true;
    }
    // True for the cell the cursor left and for the one it came to; an empty place equals no cell.
    return (cursor == place) != (shownCursor_ == place);
}

std::span<const PixelRect> ScreenPicture::draw(const Screen& screen, const CursorState& cursor,
                                               BlinkPhase phase) {
    changes_.clear();
    const auto cursorAt = cursorPlace(cursor, phase);
    for (int row = 0; row < screenRows; ++row) {
        int first = -1;
        int last = -1;
        for (int column = 0; column < screenColumns; ++column) {
            const CellPlace place{row, column};
            const Cell& cell = screen[row][column];
            if (!changed(place, cell, phase, cursorAt)) {
                continue;
            }
            drawCell(place, cell, phase, cursorAt == place);
            if (first < 0) {
                first = column;
            }
            last = column;
        }
        if (first >= 0) {
            // Unchanged cells in between are covered too: changes in columns 3 and 10 give x 27
            // and width 72.
            changes_.push_back({first * cellWidthPx, row * cellHeightPx,
                                (last - first + 1) * cellWidthPx, cellHeightPx});
        }
    }
    // Stored after the loop, since changed() needs the previous frame for every cell.
    shown_ = screen;
    shownCursor_ = cursorAt;
    shownPhase_ = phase;
    drawn_ = true;
    return changes_;
}

void ScreenPicture::drawCell(CellPlace place, const Cell& cell, BlinkPhase phase, bool cursorHere) {
    const std::uint32_t foreground = pcPalette[cell.attribute & 0x0F];
    // Three bits only, because the top one means blinking: 0x9E is colour 14 on colour 1,
    // blinking.
    const std::uint32_t background = pcPalette[(cell.attribute >> 4) & 0x07];
    const bool glyphShown = !blinks(cell) || phase.glyphsShown;
    const bool ninthRepeats = repeatsEighthColumn(cell.character);
    const Glyph& glyph = pcGlyphs()[cell.character];
    auto* out = pixels_.data() +
                static_cast<std::size_t>(place.row) * cellHeightPx * pictureWidthPx +
                static_cast<std::size_t>(place.column) * cellWidthPx;
    for (int y = 0; y < cellHeightPx; ++y, out += pictureWidthPx) {
        // Nine pixels, the leftmost in bit 8.
        unsigned bits = glyphShown ? static_cast<unsigned>(glyph[y]) << 1 : 0;
        // After the shift the eighth column is bit 1, and it is copied to bit 0: a glyph row of
        // 0xFF becomes 0x1FE, then 0x1FF, and reaches the next cell.
        if (ninthRepeats) {
            bits |= (bits >> 1) & 1;
        }
        // Comes last, so that the cursor covers the glyph and shows in the cell's foreground even
        // while a blinking glyph is hidden.
        if (cursorHere && y >= cursorFirstRowPx) {
            bits = fullCellRow;
        }
        for (int x = 0; x < cellWidthPx; ++x) {
            out[x] = (bits >> (cellWidthPx - 1 - x)) & 1 ? foreground : background;
        }
    }
}

} // namespace vorna
