/*
 * Checks the exact bytes FrameWriter sends for changes of the screen, and the glyph tables
 * terminalLook builds, for installed terminfo descriptions and for ones altered or built by hand.
 * Frames ties the parts together: describe loads a description, the writer is made from it, and
 * put and writeAll hand rows of cells to writeRow and collect the bytes with takeFrame. The writer
 * remembers cells, colours and cursor from frame to frame, so an expectation depends on the calls
 * before it. Rows and columns count from 0 in the calls and from 1 in the escape sequences.
 */
#include "platform/cp437.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/terminal_look.h"

#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <term.h>
#include <unistd.h>
#include <vector>

namespace vorna {
namespace {

using namespace std::chrono_literals;

// The strings of an installed terminal description, and its acsc.
struct Description {
    TerminalStrings strings;
    std::string acsc;
};

// setupterm makes what it loads the process-wide cur_term. It gets /dev/null so that no real
// terminal is needed, and a place for the error so that a missing description makes it return
// instead of ending the process.
Description describe(const char* type) {
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    int error = 0;
    if (setupterm(type, fd, &error) != OK) {
        ::close(fd);
        throw std::runtime_error(std::string("no terminal description for ") + type);
    }
    // Both lookups need the loaded description, so they come before del_curterm frees it.
    Description description{TerminalStrings::fromTerminfo(), terminfoString("acsc")};
    del_curterm(cur_term);
    ::close(fd);
    return description;
}

TerminalStrings stringsOf(const char* type) {
    return describe(type).strings;
}

// The low four bits are the foreground and the next three the background; the top bit is blinking.
// So 0xEE is blinking, background 6 and foreground 14.
constexpr std::uint8_t whiteOnBlack = 0x0F;
constexpr std::uint8_t whiteOnBrown = 0x6F;
constexpr std::uint8_t greyOnBlack = 0x07;
constexpr std::uint8_t blinkingYellowOnBrown = 0xEE;
constexpr std::uint8_t undugGround = 176; // the light shade
constexpr std::uint8_t outsideGround = 177;
constexpr std::uint8_t planBlock = 219;
constexpr std::uint8_t horizontalLine = 196;
constexpr std::uint8_t verticalLine = 179;

// A terminal of `height` x `width` as a writer sees it, with the cells it should show.
class Frames {
public:
    Frames(const char* type, bool utf8, int height = 25, int width = 80,
           ColourDepth depth = ColourDepth::colours256) {
        const Description description = describe(type);
        writer = FrameWriter(description.strings,
                             terminalLook(utf8, depth, description.acsc,
                                          !description.strings.lineDrawingOn.empty()));
        writer.setSize(height, width);
        // These blanks are only what the test wants shown. The writer does not count them as being
        // on the screen until it has cleared or written them.
        cells.assign(static_cast<std::size_t>(height),
                     std::vector<Cell>(static_cast<std::size_t>(width), Cell{' ', greyOnBlack}));
    }

    // Sets cells of a row and writes the row: the bytes of that frame.
    std::string put(int row, int column, std::string_view text, std::uint8_t attribute) {
        for (const char c : text) {
            // The cast to an unsigned byte keeps codes such as 176 from turning negative where
            // char is signed. The text has to end within the row, since the column is not checked.
            cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column++)] =
                Cell{static_cast<std::uint8_t>(c), attribute};
        }
        // The whole row goes in each time; the writer compares it with what it last wrote and
        // sends the difference.
        writer.writeRow(row, cells[static_cast<std::size_t>(row)]);
        return writer.takeFrame();
    }
    std::string writeAll() {
        for (std::size_t row = 0; row < cells.size(); ++row) {
            writer.writeRow(static_cast<int>(row), cells[row]);
        }
        return writer.takeFrame();
    }

    FrameWriter writer;
    std::vector<std::vector<Cell>> cells;
};

// An 80x25 xterm, cleared in white on black, so that the writer knows every cell.
class XtermFrames : public ::testing::Test, public Frames {
protected:
    XtermFrames() : Frames("xterm-256color", true) {
        // The clear and the reassigned cells must agree on the attribute, or a later writeAll
        // would find changes. The final takeFrame drops the bytes of the clear, so each test
        // starts with an empty frame.
        writer.clear(whiteOnBlack);
        for (auto& row : cells) {
            row.assign(row.size(), Cell{' ', whiteOnBlack});
        }
        writer.takeFrame();
    }
};

TEST_F(XtermFrames, OnlyChangedCellsAreWrittenAndTheStateCarriesOver) {
    EXPECT_EQ(writeAll(), "") << "nothing changed";
    EXPECT_EQ(put(18, 30, "6", whiteOnBlack), "\x1b[19;31H6");
    // The next frame starts where the last one left the terminal.
    EXPECT_EQ(put(18, 31, "7", whiteOnBlack), "7");
    // White is already the foreground from the cells before, so only the background is sent.
    EXPECT_EQ(put(7, 38, std::string(1, static_cast<char>(undugGround)), whiteOnBrown),
              "\x1b[8;39H\x1b[48;5;130m\u2591");
}

TEST_F(XtermFrames, EachMoveTakesTheShortestWayTheTerminalOffers) {
    struct MoveCase {
        const char* name;
        int fromRow, fromColumn; // the cell written before
        int toRow, toColumn;
        std::string bytes;
    };
    // Writing at column 9 leaves the cursor at column 10, and the moves are counted from there. To
    // reach column 19, "\x1b[9C" takes four bytes and "\x1b[20G" would take five; the cell below
    // takes a row move and one backspace, five bytes against seven for "\x1b[6;10H".
    const std::vector<MoveCase> cases = {
        {"next cell", 4, 9, 4, 10, ""},
        {"right along the row", 4, 9, 4, 19, "\x1b[9C"},
        {"back to the row's start", 4, 9, 4, 0, "\r"},
        {"back a few cells", 4, 9, 4, 8, "\b\b"},
        {"the cell below", 4, 9, 5, 9, "\x1b[6d\b"},
        {"far away", 4, 9, 20, 70, "\x1b[21;71H"},
        {"home", 4, 9, 0, 0, "\x1b[H"},
        // After the last column the cursor's place is unknown: only an absolute move will do.
        {"from the last column", 4, 79, 4, 79, "\x1b[5;80H"},
    };
    // Two new letters per case, a to p over the eight cases, make each write a real change. A
    // repeated letter in the same cell would send nothing, and the cursor would not be where the
    // case expects it.
    char letter = 'a';
    for (const MoveCase& move : cases) {
        put(move.fromRow, move.fromColumn, std::string(1, letter++), whiteOnBlack);
        const std::string glyph(1, letter++);
        EXPECT_EQ(put(move.toRow, move.toColumn, glyph, whiteOnBlack), move.bytes + glyph)
            << move.name;
    }
}

TEST_F(XtermFrames, UnchangedCellsBetweenChangesAreWrittenAgainWhereThatIsCheaper) {
    cells[3][10] = Cell{'a', whiteOnBlack};
    cells[3][12] = Cell{'b', whiteOnBlack};
    // Far apart or in another style, the unchanged cells are moved past.
    cells[3][40] = Cell{'c', whiteOnBlack};
    cells[3][42] = Cell{'d', whiteOnBlack};
    cells[3][41] = Cell{'-', whiteOnBrown};
    writer.writeRow(3, cells[3]);
    // The row has already been written, so the frame taken next still holds the brown dash. This
    // change comes out in the second frame, where two backspaces lead from column 43 back to 41.
    cells[3][41] = Cell{'-', whiteOnBlack};
    EXPECT_EQ(writer.takeFrame(), "\x1b[4;11Ha b\x1b[41Gc\x1b[48;5;130m-\x1b[48;5;16md");
    cells[3][60] = Cell{'e', whiteOnBlack};
    cells[3][62] = Cell{'f', whiteOnBlack};
    writer.writeRow(3, cells[3]);
    EXPECT_EQ(writer.takeFrame(), "\b\b-\x1b[61Ge f");
}

TEST_F(XtermFrames, AnAttributeGoesOffWithAResetAndTheColoursComeAgain) {
    EXPECT_EQ(put(9, 39, "+", blinkingYellowOnBrown),
              "\x1b[10;40H\x1b[5m\x1b[38;5;227m\x1b[48;5;130m+");
    // Blinking is taken off by the reset, which drops the colours too. The brown background is
    // therefore sent again although both cells share it.
    EXPECT_EQ(put(9, 40, std::string(1, static_cast<char>(undugGround)), whiteOnBrown),
              "\x1b(B\x1b[m\x1b[38;5;231m\x1b[48;5;130m\u2591");
}

TEST_F(XtermFrames, AfterABellTheNextFrameSetsTheStateAfresh) {
    put(2, 2, "x", whiteOnBlack);
    // Without the bell the next "y" would need no other bytes, as the cursor already stands at
    // column 3. After it the writer uses an absolute move and sends the full state, but not the
    // "x" again.
    writer.ringBell();
    EXPECT_EQ(writer.takeFrame(), "\a");
    // The cells are still known; the line-drawing set, attributes and cursor are set again.
    EXPECT_EQ(put(2, 3, "y", whiteOnBlack),
              "\x1b[3;4H\x1b(B\x1b(B\x1b[m\x1b[38;5;231m\x1b[48;5;16my");
}

TEST_F(XtermFrames, AfterForgettingEveryCellIsWrittenAgain) {
    writer.forget();
    const std::string frame = writeAll();
    // The 35 bytes are the 33 of the move, resets and colours, and the first two blanks.
    EXPECT_EQ(frame.substr(0, 35), "\x1b[H\x1b(B\x1b(B\x1b[m\x1b[38;5;231m\x1b[48;5;16m  ");
    // No escape sequence here contains a space, so the number of spaces is the number of cells
    // written.
    EXPECT_EQ(std::count(frame.begin(), frame.end(), ' '), 25 * 80);
}

TEST(FrameWriter, TheFirstFrameSetsEveryAttributeAndWritesEveryCell) {
    Frames frames("xterm-256color", true, 3, 12);
    // Nothing has been cleared, so the row is sent from column 0: nine blanks, the "x", and two
    // more blanks. The other rows are not handed over and send nothing.
    const std::string frame = frames.put(1, 9, "x", whiteOnBrown);
    EXPECT_EQ(frame, "\x1b[2;1H\x1b(B\x1b(B\x1b[m\x1b[38;5;248m\x1b[48;5;16m         "
                     "\x1b[38;5;231m\x1b[48;5;130mx\x1b[38;5;248m\x1b[48;5;16m  ");
}

TEST(FrameWriter, LineDrawingIsEnteredAndLeftAroundItsGlyphs) {
    Frames frames("xterm", false, 25, 80, ColourDepth::colours8);
    frames.writer.clear(greyOnBlack);
    frames.writer.takeFrame();
    // The plain x must come after the line-drawing set is left, because in that set the letter x
    // draws the vertical line.
    const std::string drawn = {static_cast<char>(horizontalLine), static_cast<char>(horizontalLine),
                               'x'};
    EXPECT_EQ(frames.put(0, 0, drawn, greyOnBlack), "\x1b(0qq\x1b(Bx");
    // The reset that takes bold off may leave the line-drawing set too, so it is entered anew.
    frames.cells[1][0] = Cell{verticalLine, whiteOnBlack};
    // With eight colours, white is grey plus bold, so the first cell adds only "\x1b[1m". Going
    // back to grey needs the reset, after which the set and both colours are sent again.
    EXPECT_EQ(frames.put(1, 1, std::string(1, static_cast<char>(verticalLine)), greyOnBlack),
              "\x1b[2d\r\x1b[1m\x1b(0x\x1b(B\x1b[m\x1b(0\x1b[37m\x1b[40mx");
}

TEST(FrameWriter, TheCursorIsShownAtItsPlaceAndHiddenOnlyWhenItChanges) {
    Frames frames("xterm-256color", true);
    FrameWriter& writer = frames.writer;
    writer.showCursor(std::nullopt);
    EXPECT_EQ(writer.takeFrame(), "\x1b[?25l");
    writer.showCursor(std::nullopt);
    EXPECT_EQ(writer.takeFrame(), "");
    writer.showCursor(std::pair(21, 40));
    // The move comes before the cursor is made visible, so it does not flash up at its old place.
    EXPECT_EQ(writer.takeFrame(), "\x1b[22;41H\x1b[?12l\x1b[?25h");
    writer.showCursor(std::pair(21, 40));
    EXPECT_EQ(writer.takeFrame(), "");
}

TEST(FrameWriter, ACursorThatCannotBeHiddenWaitsInTheBottomRightCell) {
    Frames frames("vt100", false, 24, 80, ColourDepth::monochrome);
    frames.writer.showCursor(std::nullopt);
    EXPECT_EQ(frames.writer.takeFrame(), "\x1b[24;80H");
    // Writing the cell takes the cursor away from the corner, so the next request to hide it has
    // to send the move again.
    frames.put(3, 3, "x", greyOnBlack);
    frames.writer.showCursor(std::nullopt);
    EXPECT_EQ(frames.writer.takeFrame(), "\x1b[24;80H");
    frames.writer.showCursor(std::pair(9, 9));
    EXPECT_EQ(frames.writer.takeFrame(), "\x1b[10;10H");
}

TEST(FrameWriter, ClearedCellsAreKnownOnlyWhereTheTerminalClearsInTheColour) {
    // xterm clears in the background colour; tmux's description does not promise to.
    Frames colourClear("xterm-256color", true, 3, 4);
    colourClear.writer.clear(greyOnBlack);
    // The colours go out before the clear because the terminal fills with the current background.
    // The grey blanks are then known, and writeAll adds nothing.
    EXPECT_EQ(colourClear.writeAll(), "\x1b(B\x1b(B\x1b[m\x1b[38;5;248m\x1b[48;5;16m\x1b[H\x1b[2J");

    Frames plainClear("tmux-256color", true, 3, 4);
    plainClear.writer.clear(greyOnBlack);
    // The blanks are written again after the clear. The first row needs no move, as the clear
    // leaves the cursor at home; the later rows need absolute ones, since each row ends in the
    // last column.
    EXPECT_EQ(plainClear.writeAll(), "\x0f\x1b[m\x0f\x1b[38;5;248m\x1b[48;5;16m\x1b[H\x1b[J"
                                     "    \x1b[2;1H    \x1b[3;1H    ");
}

TEST(FrameWriter, TheLastCellIsWrittenWithoutScrollingTheScreen) {
    const Description xterm = describe("xterm-256color");
    const TerminalLook look = terminalLook(true, ColourDepth::colours256, "", false);
    // Each call builds a new writer, so the three expectations differ only by the strings passed
    // in. The two leading blanks match the clear and are skipped, which is why writing starts at
    // column 2 of the bottom row.
    const auto lastRow = [&](const TerminalStrings& strings) {
        FrameWriter writer(strings, look);
        writer.setSize(2, 4);
        writer.clear(greyOnBlack);
        writer.takeFrame();
        const std::vector<Cell> row = {
            {' ', greyOnBlack}, {' ', greyOnBlack}, {'y', greyOnBlack}, {'x', greyOnBlack}};
        writer.writeRow(1, row);
        return writer.takeFrame();
    };
    TerminalStrings strings = xterm.strings;
    strings.wrapDeferred = false;
    // Wrapping is off only around the last cell and is turned on again at once.
    EXPECT_EQ(lastRow(strings), "\x1b[2;3Hy\x1b[?7lx\x1b[?7h");
    // Where wrapping cannot be turned off, the cell goes in one column to the left and is
    // moved into place by inserting a blank before it.
    strings.wrapOff.clear();
    // The x first overwrites the y at column 2. The inserted blank pushes it to column 3, and the
    // y is then written into the gap.
    EXPECT_EQ(lastRow(strings), "\x1b[2;3Hy\bx\b\x1b[1@y");
    // A terminal that can do neither leaves the cell alone.
    strings.insertCharacters.clear();
    EXPECT_EQ(lastRow(strings), "\x1b[2;3Hy");
}

TEST(FrameWriter, OlderColourStringsNumberTheColoursAsThePcDoes) {
    // Strings left empty add no bytes, so the frame holds just the move, the two colours and the
    // glyph.
    TerminalStrings strings;
    strings.cursorTo = "\x1b[%i%p1%d;%p2%dH";
    strings.foreground = "<f%p1%d>";
    strings.background = "<b%p1%d>";
    strings.pcColourOrder = true;
    TerminalLook look;
    look.glyphs['x'] = {"x", false};
    // The attribute 0x34 serves only to look up this style; the colours sent come from the style's
    // 9 and 3. The PC order swaps the red and blue bits: 9 is 1001 and becomes 1100, or 12, and 3
    // is 011 and becomes 110, or 6.
    look.styles[0x34] = TerminalStyle{9, 3, false, false, false};
    FrameWriter writer(strings, look);
    writer.setSize(1, 1);
    // ANSI bright red (9) on yellow (3) are the PC's light red (12) and brown (6).
    writer.writeRow(0, std::vector<Cell>{{'x', 0x34}});
    EXPECT_EQ(writer.takeFrame(), "\x1b[1;1H<f12><b6>x");
}

TEST(FrameWriter, PaddingIsLeftOutOfTheStringsAndTheFlashPausesForIt) {
    // Terminfo marks a delay inside a string as "$<n>". Sent as it stands, the mark would show up
    // as text.
    const TerminalStrings vt100 = stringsOf("vt100");
    EXPECT_EQ(vt100.clearScreen, "\x1b[H\x1b[J");
    EXPECT_EQ(vt100.attributesOff, "\x1b[m\x0f");
    Frames frames("xterm-256color", true);
    frames.put(0, 0, "x", whiteOnBlack);
    // The delay between turning reverse video on and off becomes the 100 ms wait of the first
    // part. The flash also makes the writer set its state afresh, as the bell does, while the
    // cells stay known.
    EXPECT_EQ(frames.writer.takeFlash(),
              (std::vector<TimedBytes>{{"\x1b[?5h", 100ms}, {"\x1b[?5l", 0ms}}));
    EXPECT_EQ(frames.put(0, 1, "y", whiteOnBlack),
              "\x1b[1;2H\x1b(B\x1b(B\x1b[m\x1b[38;5;231m\x1b[48;5;16my");
}

TEST(FrameWriter, TheStartTakesTheTerminalAndTheClosingLeavesTheCursorForTheReset) {
    Frames frames("xterm", false, 25, 80, ColourDepth::colours8);
    FrameWriter& writer = frames.writer;
    EXPECT_EQ(writer.startSequence(), "\x1b[?1049h\x1b[22;0;0t\x1b[4l");
    // The full reset does not depend on what has been drawn: nothing has been written yet. It
    // leaves the alternate screen after the attributes are off and the cursor is visible.
    EXPECT_EQ(writer.resetSequence(),
              "\x1b(B\x1b(B\x1b[m\x1b[?12l\x1b[?25h\x1b[?1049l\x1b[23;0;0t");
    frames.put(0, 0, std::string(1, static_cast<char>(horizontalLine)), whiteOnBlack);
    writer.showCursor(std::nullopt);
    writer.takeFrame();
    // The cursor goes where the output after the game belongs.
    EXPECT_EQ(writer.takeClosing(std::pair(0, 0)), "\x1b[H");
    // Nothing is assumed of the terminal afterwards.
    EXPECT_EQ(frames.put(0, 1, "x", whiteOnBlack).substr(0, 13), "\x1b[H\x1b(B\x1b[m\x1b[1m");
}

// The VT100 line-drawing letters whose glyphs look like the PC's: the checkerboard and lines.
constexpr std::string_view lettersLikeThePc = "ajklmnqtuvwx";

TEST(TerminalLook, WithoutUtf8TheGroundsStayApartAndOnlyLookAlikeLinesAreDrawn) {
    for (const char* type : {"xterm-256color", "xterm", "screen", "tmux-256color", "linux", "vt100",
                             "vt220", "ansi", "dumb"}) {
        const Description description = describe(type);
        const TerminalLook look = terminalLook(false, ColourDepth::colours8, description.acsc,
                                               !description.strings.lineDrawingOn.empty());
        const auto& glyphs = look.glyphs;
        // The same byte is a different picture inside and outside the line-drawing set, so both
        // parts have to match.
        const auto same = [&](std::uint8_t a, std::uint8_t b) {
            return glyphs[a].bytes == glyphs[b].bytes &&
                   glyphs[a].lineDrawing == glyphs[b].lineDrawing;
        };
        EXPECT_FALSE(same(undugGround, outsideGround)) << type;
        EXPECT_FALSE(same(outsideGround, planBlock)) << type;
        EXPECT_FALSE(same(undugGround, planBlock)) << type;
        // Whatever the terminal sends in its line-drawing set stands for a VT100 letter that
        // draws what the PC draws there (never 'h', the newline symbol).
        for (int byte = 0; byte < 256; ++byte) {
            const TerminalGlyph& glyph = glyphs[static_cast<std::size_t>(byte)];
            if (glyph.lineDrawing) {
                ASSERT_EQ(glyph.bytes.size(), 1u);
                // The letter is worked out from the PC byte, not from the glyph, because acsc may
                // pair a VT100 letter with another code that the terminal expects instead.
                const auto letter = cp437ToAcsLetter(static_cast<std::uint8_t>(byte));
                ASSERT_TRUE(letter.has_value()) << type << " byte " << byte;
                EXPECT_NE(lettersLikeThePc.find(*letter), std::string_view::npos)
                    << type << " byte " << byte;
            } else {
                EXPECT_EQ(glyph.bytes,
                          std::string(1, cp437ToAscii(static_cast<std::uint8_t>(byte))))
                    << type << " byte " << byte;
            }
        }
    }
}

TEST(TerminalLook, WithUtf8EveryByteIsItsOwnGlyph) {
    // Line drawing is on offer here, with the letters a and q in the acsc, yet the UTF-8 glyph for
    // byte 177 has to be chosen over it.
    const TerminalLook look = terminalLook(true, ColourDepth::colours256, "aaqq", true);
    EXPECT_EQ(look.glyphs[outsideGround].bytes, "\u2592");
    EXPECT_FALSE(look.glyphs[outsideGround].lineDrawing);
    EXPECT_EQ(look.glyphs['x'].bytes, "x");
    EXPECT_EQ(look.styles[0x6F], terminalStyle(0x6F, ColourDepth::colours256));
}

} // namespace
} // namespace vorna
