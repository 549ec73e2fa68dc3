#pragma once

#include "console/devices.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vorna {

// A character cell of the text mode: the glyph's 8 columns and a ninth.
inline constexpr int cellWidthPx = 9;
inline constexpr int cellHeightPx = 16;
inline constexpr int pictureWidthPx = screenColumns * cellWidthPx;
inline constexpr int pictureHeightPx = screenRows * cellHeightPx;

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Where the two blink cycles stand: whether blinking cells show their glyphs, and whether the
// cursor shows.
struct BlinkPhase {
    bool glyphsShown = true;
    bool cursorShown = true;
    friend bool operator==(const BlinkPhase&, const BlinkPhase&) = default;
};

// Blinking cells go through a cycle about twice a second, the cursor about four times; each
// cycle starts with its shown half.
inline constexpr std::chrono::microseconds glyphBlinkCycle{500'000};
inline constexpr std::chrono::microseconds cursorBlinkCycle{250'000};

// The phases at a monotonic time.
BlinkPhase blinkPhaseAt(std::chrono::microseconds now);

// When the picture of `screen` next changes by blinking alone, after `now`; std::nullopt when
// nothing on it blinks and the cursor is hidden.
std::optional<std::chrono::microseconds>
nextBlinkChange(std::chrono::microseconds now, const Screen& screen, const CursorState& cursor);

// The 80x25 cells as the PC's text mode draws them: 720x400 pixels of the sixteen PC colours.
// Each frame redraws only the cells that changed, or that blink or hold the cursor when their
// phase changed.
class ScreenPicture {
public:
    ScreenPicture();

    // Brings the picture up to `screen` and returns what changed: one rectangle for each text
    // row with changes, from its first changed cell to its last, valid until the next call.
    // The first call draws everything.
    std::span<const PixelRect> draw(const Screen& screen, const CursorState& cursor,
                                    BlinkPhase phase);

    // 0xRRGGBB, row after row, pictureWidthPx pixels a row.
    std::span<const std::uint32_t> pixels() const { return pixels_; }
    std::uint32_t pixel(int x, int y) const;

private:
    struct CellPlace {
        int row = 0;
        int column = 0;
        friend bool operator==(const CellPlace&, const CellPlace&) = default;
    };

    static std::optional<CellPlace> cursorPlace(const CursorState& cursor, BlinkPhase phase);
    bool changed(CellPlace place, const Cell& cell, BlinkPhase phase,
                 std::optional<CellPlace> cursor) const;
    void drawCell(CellPlace place, const Cell& cell, BlinkPhase phase, bool cursorHere);

    std::vector<std::uint32_t> pixels_;
    std::vector<PixelRect> changes_;
    Screen shown_{};
    std::optional<CellPlace> shownCursor_;
    BlinkPhase shownPhase_{};
    bool drawn_ = false;
};

} // namespace vorna
