#include "platform/terminal/frame_writer.h"

#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <term.h>
#include <unistd.h>
#include <vector>

namespace vorna {
namespace {

// The strings of an installed terminal description.
TerminalStrings stringsOf(const char* type) {
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    int error = 0;
    if (setupterm(type, fd, &error) != OK) {
        ::close(fd);
        throw std::runtime_error(std::string("no terminal description for ") + type);
    }
    TerminalStrings strings = TerminalStrings::fromTerminfo();
    del_curterm(cur_term);
    ::close(fd);
    return strings;
}

const TerminalStyle whiteOnBrown{231, 130, false, false, false};
const TerminalStyle whiteOnBlack{231, 16, false, false, false};
const TerminalStyle blinkingYellowOnBrown{227, 130, false, false, true};
const TerminalGlyph letterX{"x", false};
const TerminalGlyph shade{"\u2591", false};

// A writer for an 80x25 xterm that has written one cell, so that its state is known.
class XtermFrames : public ::testing::Test {
protected:
    XtermFrames() : writer(stringsOf("xterm-256color")) {
        writer.setSize(25, 80);
        writer.put(0, 0, letterX, whiteOnBlack);
        writer.takeFrame();
    }
    FrameWriter writer;
};

TEST_F(XtermFrames, ColoursAndPlaceCarryOverFromOneFrameToTheNext) {
    writer.put(18, 30, TerminalGlyph{"6", false}, whiteOnBlack);
    EXPECT_EQ(writer.takeFrame(), "\x1b[19;31H6");
    // The next frame starts where the last one left the terminal.
    writer.put(18, 31, TerminalGlyph{"7", false}, whiteOnBlack);
    EXPECT_EQ(writer.takeFrame(), "7");
    writer.put(7, 38, shade, whiteOnBrown);
    EXPECT_EQ(writer.takeFrame(), "\x1b[8;39H\x1b[48;5;130m\u2591");
}

TEST_F(XtermFrames, EachMoveTakesTheShortestWayTheTerminalOffers) {
    struct MoveCase {
        const char* name;
        int fromRow, fromColumn; // the cell written before
        int toRow, toColumn;
        std::string bytes;
    };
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
    for (const MoveCase& move : cases) {
        writer.put(move.fromRow, move.fromColumn, letterX, whiteOnBlack);
        writer.takeFrame();
        writer.put(move.toRow, move.toColumn, letterX, whiteOnBlack);
        EXPECT_EQ(writer.takeFrame(), move.bytes + "x") << move.name;
    }
}

TEST_F(XtermFrames, MoveCostIsWhatTheMoveWrites) {
    writer.put(4, 9, letterX, whiteOnBlack);
    EXPECT_EQ(writer.moveCost(4, 10), 0U);
    EXPECT_EQ(writer.moveCost(4, 19), std::string("\x1b[9C").size());
    EXPECT_TRUE(writer.inStyle(whiteOnBlack, false));
    EXPECT_FALSE(writer.inStyle(whiteOnBrown, false));
    EXPECT_FALSE(writer.inStyle(whiteOnBlack, true));
}

TEST_F(XtermFrames, AnAttributeGoesOffWithAResetAndTheColoursComeAgain) {
    writer.put(9, 39, TerminalGlyph{"+", false}, blinkingYellowOnBrown);
    EXPECT_EQ(writer.takeFrame(), "\x1b[10;40H\x1b[5m\x1b[38;5;227m\x1b[48;5;130m+");
    writer.put(9, 40, shade, whiteOnBrown);
    EXPECT_EQ(writer.takeFrame(), "\x1b(B\x1b[m\x1b[38;5;231m\x1b[48;5;130m\u2591");
}

TEST(FrameWriter, TheFirstFrameSetsEveryAttributeAndPlacesTheCursorAbsolutely) {
    FrameWriter writer(stringsOf("xterm-256color"));
    writer.setSize(25, 80);
    writer.put(4, 9, letterX, whiteOnBrown);
    EXPECT_EQ(writer.takeFrame(), "\x1b[5;10H\x1b(B\x1b[m\x1b[38;5;231m\x1b[48;5;130mx");
}

TEST(FrameWriter, LineDrawingIsEnteredAndLeftAroundItsGlyphs) {
    FrameWriter writer(stringsOf("xterm"));
    writer.setSize(25, 80);
    const TerminalStyle grey{7, 0, false, false, false};
    const TerminalStyle brightWhite{7, 0, true, false, false};
    writer.put(0, 0, TerminalGlyph{"q", true}, grey);
    writer.put(0, 1, TerminalGlyph{"q", true}, grey);
    writer.put(0, 2, letterX, grey);
    EXPECT_EQ(writer.takeFrame(), "\x1b[H\x1b(B\x1b[m\x1b(0\x1b[37m\x1b[40mqq\x1b(Bx");
    // The reset that takes bold off may leave the line-drawing set too, so it is entered anew.
    writer.put(1, 0, TerminalGlyph{"x", true}, brightWhite);
    writer.put(1, 1, TerminalGlyph{"x", true}, grey);
    EXPECT_EQ(writer.takeFrame(), "\x1b[2d\r\x1b[1m\x1b(0x\x1b(B\x1b[m\x1b(0\x1b[37m\x1b[40mx");
}

TEST(FrameWriter, TheCursorIsShownAtItsPlaceAndHiddenOnlyWhenItChanges) {
    FrameWriter writer(stringsOf("xterm-256color"));
    writer.setSize(25, 80);
    writer.showCursor(std::nullopt);
    EXPECT_EQ(writer.takeFrame(), "\x1b[?25l");
    writer.showCursor(std::nullopt);
    EXPECT_EQ(writer.takeFrame(), "");
    writer.showCursor(std::pair(21, 40));
    EXPECT_EQ(writer.takeFrame(), "\x1b[22;41H\x1b[?12l\x1b[?25h");
    writer.showCursor(std::pair(21, 40));
    EXPECT_EQ(writer.takeFrame(), "");
}

TEST(FrameWriter, ClearingWritesBlanksOnlyWhereTheTerminalClearsWithoutTheColour) {
    // xterm clears in the background colour; tmux's description does not promise to.
    FrameWriter colourClear(stringsOf("xterm-256color"));
    colourClear.setSize(3, 4);
    EXPECT_TRUE(colourClear.clear(whiteOnBlack, 2, 2));
    EXPECT_EQ(colourClear.takeFrame(), "\x1b(B\x1b[m\x1b[38;5;231m\x1b[48;5;16m\x1b[H\x1b[2J");

    FrameWriter plainClear(stringsOf("tmux-256color"));
    plainClear.setSize(3, 4);
    EXPECT_FALSE(plainClear.clear(whiteOnBlack, 2, 2));
    // The twelve cells but the four kept ones, in the colours.
    EXPECT_EQ(plainClear.takeFrame(), "\x1b[m\x0f\x1b[38;5;231m\x1b[48;5;16m\x1b[H\x1b[J"
                                      "\x1b[3G  \x1b[2;3H  \x1b[3;1H    ");
}

TEST(FrameWriter, TheLastCellIsWrittenWithoutScrollingTheScreen) {
    TerminalStrings strings = stringsOf("xterm-256color");
    strings.wrapDeferred = false;
    FrameWriter wrapping(strings);
    wrapping.setSize(25, 80);
    wrapping.put(24, 79, letterX, whiteOnBlack);
    const std::string frame = wrapping.takeFrame();
    EXPECT_EQ(frame.substr(frame.size() - 11), "\x1b[?7lx\x1b[?7h");

    // A terminal that cannot stop wrapping leaves the cell alone.
    strings.wrapOff.clear();
    FrameWriter scrolling(strings);
    scrolling.setSize(25, 80);
    scrolling.put(24, 79, letterX, whiteOnBlack);
    EXPECT_EQ(scrolling.takeFrame(), "");
}

TEST(FrameWriter, OlderColourStringsNumberTheColoursAsThePcDoes) {
    TerminalStrings strings;
    strings.cursorTo = "\x1b[%i%p1%d;%p2%dH";
    strings.foreground = "<f%p1%d>";
    strings.background = "<b%p1%d>";
    strings.pcColourOrder = true;
    FrameWriter writer(strings);
    writer.setSize(25, 80);
    // ANSI bright red (9) on yellow (3) are the PC's light red (12) and brown (6).
    writer.put(0, 1, letterX, TerminalStyle{9, 3, false, false, false});
    EXPECT_EQ(writer.takeFrame(), "\x1b[1;2H<f12><b6>x");
}

TEST(FrameWriter, PaddingIsLeftOutOfTheStrings) {
    const TerminalStrings strings = stringsOf("vt100");
    EXPECT_EQ(strings.clearScreen, "\x1b[H\x1b[J");
    EXPECT_EQ(strings.attributesOff, "\x1b[m\x0f");
}

TEST(FrameWriter, TheResetGivesTheTerminalItsAttributesAndCursorBack) {
    FrameWriter writer(stringsOf("xterm"));
    writer.setSize(25, 80);
    writer.put(0, 0, TerminalGlyph{"q", true}, TerminalStyle{7, 0, true, false, false});
    writer.showCursor(std::nullopt);
    writer.takeFrame();
    EXPECT_EQ(writer.takeReset(), "\x1b(B\x1b(B\x1b[m\x1b[?12l\x1b[?25h");
    // Nothing is assumed of the terminal afterwards.
    writer.put(0, 1, letterX, TerminalStyle{7, 0, true, false, false});
    EXPECT_EQ(writer.takeFrame(), "\x1b[1;2H\x1b(B\x1b[m\x1b[1m\x1b[37m\x1b[40mx");
}

} // namespace
} // namespace vorna
