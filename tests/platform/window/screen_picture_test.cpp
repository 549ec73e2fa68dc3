/*
 * Draws screens of character cells into a ScreenPicture and checks the pixels against the glyph
 * table and the expected colours, then checks the clock that drives blinking. A picture remembers
 * what it drew last and returns the rectangles it redrew, so several tests keep one picture
 * through a series of draws to catch stale pixels. The phase given to draw says whether blinking
 * glyphs and the cursor are visible at that moment; blinkPhaseAt derives it from the time, and
 * nextBlinkChange tells when it will next matter for a given screen and cursor.
 */
#include "platform/window/glyphs.h"
#include "platform/window/screen_picture.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vorna {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr std::uint32_t black = 0x000000;
constexpr std::uint32_t blue = 0x0000AA;
constexpr std::uint32_t red = 0xAA0000;
constexpr std::uint32_t brown = 0xAA5500;
constexpr std::uint32_t lightGrey = 0xAAAAAA;
constexpr std::uint32_t yellow = 0xFFFF55;
constexpr std::uint32_t white = 0xFFFFFF;

// The first flag is for the glyphs of blinking cells, the second for the cursor.
constexpr BlinkPhase bothShown{true, true};

// A pixel of the cell at `row`, `column` (from 1, as the console counts); x 0 to 8, y 0 to 15.
std::uint32_t cellPixel(const ScreenPicture& picture, int row, int column, int x, int y) {
    // Row 3, column 10 starts at pixel 81,32: nine columns of 9 pixels to its left and two rows of
    // 16 above it.
    return picture.pixel((column - 1) * cellWidthPx + x, (row - 1) * cellHeightPx + y);
}

bool glyphBit(std::uint8_t character, int x, int y) {
    // Bit 7 is the leftmost pixel. x must stay within 0 to 7, since 8 would shift by a negative
    // count; callers that walk all nine columns of a cell therefore test x against glyphWidthPx
    // first.
    return (pcGlyphs()[character][y] >> (7 - x) & 1) != 0;
}

Cell& cellAt(Screen& screen, int row, int column) {
    // Counts from 1 like cellPixel, so neither row nor column may be 0. The reference points into
    // the caller's screen, and assigning to it changes that screen.
    return screen[row - 1][column - 1];
}

// The low four bits of the attribute choose the foreground and bits 4 to 6 the background: 0x1E is
// colour 14 on colour 1, yellow on blue.
struct ColourCase {
    std::uint8_t attribute;
    std::uint32_t foreground;
    std::uint32_t background;
};

TEST(ScreenPicture, ACellIsItsGlyphInTheColoursOfItsAttribute) {
    const ColourCase cases[] = {
        {0x1E, yellow, blue},     // the briefing's highlights
        {0x6F, white, brown},     // the site window
        {0x70, black, lightGrey}, // the panel plan
        {0xF4, red, lightGrey},   // the blink bit is no part of the background
    };
    // One picture serves all the cases, so after the first draw only the attribute differs and the
    // cell must be redrawn for that alone.
    ScreenPicture picture;
    Screen screen{};
    for (const auto& [attribute, foreground, background] : cases) {
        cellAt(screen, 3, 10) = {'A', attribute};
        picture.draw(screen, {}, bothShown);
        for (int y = 0; y < cellHeightPx; ++y) {
            for (int x = 0; x < cellWidthPx; ++x) {
                // A cell is one pixel wider than its glyph; for 'A' that ninth column is plain
                // background.
                const bool set = x < glyphWidthPx && glyphBit('A', x, y);
                ASSERT_EQ(cellPixel(picture, 3, 10, x, y), set ? foreground : background)
                    << "attribute " << std::hex << int{attribute} << std::dec << " x " << x << " y "
                    << y;
            }
        }
        // The cells around it keep light grey on black.
        EXPECT_EQ(cellPixel(picture, 3, 11, 0, 0), black);
        // These two pixels lie in the columns that touch the changed cell on either side, where a
        // cell drawn too wide would spill over.
        EXPECT_EQ(cellPixel(picture, 3, 9, 8, 15), black);
    }
}

struct NinthColumnCase {
    std::uint8_t character;
    bool repeatsEighth;
    bool eighthColumnUsed; // whether the glyph sets its eighth column at all
};

TEST(ScreenPicture, TheNinthColumnRepeatsTheEighthOnlyForTheLineDrawingCodes) {
    // 192 and 223 are the two ends of the range that repeats. 178 lies outside it yet sets its
    // eighth column, so it shows that the gap comes from the code and not from an empty column.
    const NinthColumnCase cases[] = {
        {196, true, true},                       // ─ joins its neighbours
        {192, true, true},                       // └, the first of the joining codes
        {219, true, true},                       // █
        {223, true, true},                       // ▀, the last of them
        {'A', false, false}, {178, false, true}, // ▓ keeps a gap between cells
    };
    ScreenPicture picture;
    Screen screen{};
    for (const auto& [character, repeatsEighth, eighthColumnUsed] : cases) {
        cellAt(screen, 12, 40) = {character, 0x6F};
        picture.draw(screen, {}, bothShown);
        bool eighthSeen = false;
        for (int y = 0; y < cellHeightPx; ++y) {
            const bool eighth = glyphBit(character, 7, y);
            eighthSeen = eighthSeen || eighth;
            EXPECT_EQ(cellPixel(picture, 12, 40, 8, y), repeatsEighth && eighth ? white : brown)
                << "code " << int{character} << " y " << y;
        }
        // Guards the loop above: if a glyph never set its eighth column, a repeated column and a
        // blank one would look the same and the case would prove nothing.
        EXPECT_EQ(eighthSeen, eighthColumnUsed) << "code " << int{character};
    }
}

TEST(ScreenPicture, ABlinkingCellShowsOnlyItsBackgroundInTheHiddenPhase) {
    Screen screen{};
    // 0xEE is 0x6E with bit 7 set. The two cells share their colours, so only the blinking one may
    // change with the phase.
    cellAt(screen, 10, 40) = {'+', 0xEE}; // blinking yellow on brown
    cellAt(screen, 10, 41) = {'+', 0x6E};
    ScreenPicture picture;
    // The third pass checks that the glyph comes back after it was hidden.
    for (const bool shown : {true, false, true}) {
        picture.draw(screen, {}, {shown, true});
        int glyphPixels = 0;
        for (int y = 0; y < cellHeightPx; ++y) {
            for (int x = 0; x < cellWidthPx; ++x) {
                const bool set = x < glyphWidthPx && glyphBit('+', x, y);
                glyphPixels += set ? 1 : 0;
                ASSERT_EQ(cellPixel(picture, 10, 40, x, y), set && shown ? yellow : brown);
                ASSERT_EQ(cellPixel(picture, 10, 41, x, y), set ? yellow : brown);
            }
        }
        // The count ignores the phase; a blank '+' would let every comparison above pass without
        // testing anything.
        EXPECT_GT(glyphPixels, 0);
    }
}

// The row and column say where the underline is looked for, which can differ from the cursor's own
// position: a cursor at column 81 is drawn in column 80.
struct CursorCase {
    std::string what;
    CursorState cursor;
    BlinkPhase phase;
    int row;
    int column;
    bool underline;
};

TEST(ScreenPicture, TheCursorIsAnUnderlineInTheCellsForeground) {
    const CursorCase cases[] = {
        {"shown", {5, 20, true}, bothShown, 5, 20, true},
        {"in its hidden phase", {5, 20, true}, {true, false}, 5, 20, false},
        {"hidden by the console", {5, 20, false}, bothShown, 5, 20, false},
        {"waiting past the last column", {7, 81, true}, bothShown, 7, 80, true},
        {"over a blinking cell in its hidden phase", {25, 1, true}, {false, true}, 25, 1, true},
    };
    Screen screen{};
    for (auto& row : screen) {
        row.fill({'A', 0x9E}); // blinking yellow on blue; 'A' leaves its last rows blank
    }
    for (const auto& [what, cursor, phase, row, column, underline] : cases) {
        // A new picture for each case, so no underline from the case before can be left in it.
        ScreenPicture picture;
        picture.draw(screen, cursor, phase);
        for (int y = 0; y < cellHeightPx; ++y) {
            for (int x = 0; x < cellWidthPx; ++x) {
                const bool glyph = x < glyphWidthPx && phase.glyphsShown && glyphBit('A', x, y);
                // The underline fills rows 14 and 15 across all nine columns, and it does not
                // depend on the phase of the glyph beneath it.
                const bool line = underline && y >= cellHeightPx - 2;
                ASSERT_EQ(cellPixel(picture, row, column, x, y), glyph || line ? yellow : blue)
                    << what << ": x " << x << " y " << y;
            }
        }
        // Nowhere else is there an underline.
        int yellowOnLastRows = 0;
        for (int y = 0; y < pictureHeightPx; ++y) {
            for (int x = 0; x < pictureWidthPx; ++x) {
                // Counting by colour works because every cell holds an 'A' that is blank in rows
                // 14 and 15, so yellow there can only be the cursor: 2 rows of 9 pixels, 18 in
                // all.
                yellowOnLastRows += y % cellHeightPx >= 14 && picture.pixel(x, y) == yellow;
            }
        }
        EXPECT_EQ(yellowOnLastRows, underline ? 2 * cellWidthPx : 0) << what;
    }
}

// The rectangle of cells `first` to `last` of one row, counted from 1.
PixelRect cells(int row, int first, int last) {
    // Both ends are included: row 3, columns 10 to 20, is 11 cells, a rectangle at 81,32 that is
    // 99 pixels wide and 16 high.
    return {(first - 1) * cellWidthPx, (row - 1) * cellHeightPx, (last - first + 1) * cellWidthPx,
            cellHeightPx};
}

struct Frame {
    Screen screen{};
    CursorState cursor;
    BlinkPhase phase = bothShown;
};

// A change edits the frame left by the steps before it, and the expected rectangles follow from
// that difference. Adding, removing or moving a step can therefore alter what later steps must
// redraw.
struct FrameStep {
    std::string what;
    std::function<void(Frame&)> change;
    std::vector<PixelRect> redrawn;
};

TEST(ScreenPicture, EachFrameRedrawsOnlyWhatChanged) {
    std::vector<PixelRect> everyRow;
    for (int row = 1; row <= screenRows; ++row) {
        // A first frame has nothing to compare with, so it redraws everything, as one full-width
        // rectangle per row.
        everyRow.push_back(cells(row, 1, screenColumns));
    }
    const FrameStep steps[] = {
        {"the first frame", [](Frame&) {}, everyRow},
        {"the same frame again", [](Frame&) {}, {}},
        {"cells in two rows",
         [](Frame& f) {
             // Changes in one row come back as a single span from the first to the last, here
             // columns 10 to 20 with the unchanged cells between them; another row gets its own
             // rectangle.
             cellAt(f.screen, 3, 10) = {'x', 0x07};
             cellAt(f.screen, 3, 20) = {'y', 0x07};
             cellAt(f.screen, 7, 1) = {'z', 0x70};
         },
         {cells(3, 10, 20), cells(7, 1, 1)}},
        {"a cell given the colours it has",
         [](Frame& f) {
             // Cells are compared by content, so writing the same value again redraws nothing.
             cellAt(f.screen, 3, 10) = {'x', 0x07};
         },
         {}},
        {"a colour alone",
         [](Frame& f) { cellAt(f.screen, 3, 10).attribute = 0x1F; },
         {cells(3, 10, 10)}},
        {"a blinking cell",
         [](Frame& f) {
             cellAt(f.screen, 10, 40) = {'+', 0xEE};
         },
         {cells(10, 40, 40)}},
        {"the blink phase", [](Frame& f) { f.phase.glyphsShown = false; }, {cells(10, 40, 40)}},
        {"the cursor shows",
         [](Frame& f) {
             // The cursor's cell is redrawn although the character in it stays the same. Later, a
             // move made while the cursor is in its hidden phase costs nothing, but a visible move
             // from column 30 to 20 redraws both ends as one span.
             f.cursor = {5, 20, true};
         },
         {cells(5, 20, 20)}},
        {"the cursor's phase", [](Frame& f) { f.phase.cursorShown = false; }, {cells(5, 20, 20)}},
        {"the cursor moves in its hidden phase", [](Frame& f) { f.cursor.column = 30; }, {}},
        {"the cursor's phase again",
         [](Frame& f) { f.phase.cursorShown = true; },
         {cells(5, 30, 30)}},
        {"the cursor moves back", [](Frame& f) { f.cursor.column = 20; }, {cells(5, 20, 30)}},
        {"both phases, the blinking cell gone",
         [](Frame& f) {
             // The cell is redrawn because its content changed, not because of the phase. Once it
             // is gone nothing blinks, which is why the next step can flip the glyph phase without
             // any redraw.
             cellAt(f.screen, 10, 40) = {};
             f.phase = {true, false};
         },
         {cells(5, 20, 20), cells(10, 40, 40)}},
        {"the blink phase with nothing blinking",
         [](Frame& f) { f.phase.glyphsShown = false; },
         {}},
    };
    ScreenPicture picture;
    Frame frame;
    for (const auto& [what, change, redrawn] : steps) {
        change(frame);
        const auto got = picture.draw(frame.screen, frame.cursor, frame.phase);
        EXPECT_EQ(std::vector<PixelRect>(got.begin(), got.end()), redrawn) << what;
        // What was left alone is still right: the picture is the one a first frame would draw.
        ScreenPicture whole;
        // A fresh picture draws every cell, so comparing all pixels exposes a change that the
        // incremental draw failed to report and paint.
        whole.draw(frame.screen, frame.cursor, frame.phase);
        EXPECT_TRUE(std::equal(picture.pixels().begin(), picture.pixels().end(),
                               whole.pixels().begin(), whole.pixels().end()))
            << what;
    }
}

struct PhaseCase {
    int timeMs;
    BlinkPhase phase;
};

TEST(BlinkTiming, GlyphsBlinkTwiceASecondAndTheCursorFourTimes) {
    // The cursor flips every 125 ms and the glyphs every 250 ms, so the pair repeats after 500 ms.
    // 3,600,250 ms is 7200 whole periods and 250 ms more, hence the same phase as at 250.
    const PhaseCase cases[] = {
        {0, {true, true}},     {124, {true, true}},  {125, {true, false}},
        {249, {true, false}},  {250, {false, true}}, {375, {false, false}},
        {499, {false, false}}, {500, {true, true}},  {3'600'250, {false, true}},
    };
    for (const auto& [timeMs, phase] : cases) {
        EXPECT_EQ(blinkPhaseAt(milliseconds(timeMs)), phase) << timeMs << " ms";
    }
}

TEST(BlinkTiming, TheNextChangeComesFromWhatBlinks) {
    Screen still{};
    Screen blinking{};
    cellAt(blinking, 10, 40) = {'+', 0xEE};
    const CursorState hidden{5, 20, false};
    const CursorState shown{5, 20, true};

    // With no blinking cell and no cursor shown, no later time would change the picture, so there
    // is none to return.
    EXPECT_EQ(nextBlinkChange(milliseconds(10), still, hidden), std::nullopt);
    EXPECT_EQ(nextBlinkChange(milliseconds(10), still, shown), milliseconds(125));
    // The result lies strictly after the given time: asked exactly at a change, at 125, it gives
    // the next one, 250.
    EXPECT_EQ(nextBlinkChange(milliseconds(125), still, shown), milliseconds(250));
    EXPECT_EQ(nextBlinkChange(milliseconds(10), blinking, hidden), milliseconds(250));
    EXPECT_EQ(nextBlinkChange(milliseconds(260), blinking, hidden), milliseconds(500));
    // When both blink, the earlier change wins: the cursor's at 375 comes before the glyphs' at
    // 500.
    EXPECT_EQ(nextBlinkChange(milliseconds(260), blinking, shown), milliseconds(375));
    // Each change time is one where the phases really differ from just before it.
    const auto change = *nextBlinkChange(microseconds(1), blinking, hidden);
    // From 1 microsecond the next change is at 250 ms; at 249,999 microseconds the glyphs are
    // still shown, so a result rounded to either side would fail.
    EXPECT_NE(blinkPhaseAt(change).glyphsShown, blinkPhaseAt(change - microseconds(1)).glyphsShown);
}

} // namespace
} // namespace vorna
