/*
 * Pins down how text, numbers and control codes land on the screen of 25 rows and 80 columns. Rows
 * 1 to 24 form the window that scrolls; ordinary output leaves row 25 in place. Tests set cursor
 * and colours, which carry over from one call to the next, then write and read back cells,
 * attributes and cursor. A cursor column of 81 means that column 80 is filled and the wrap waits
 * until something more is written. System text has its own rules: it wraps at once, keeps the
 * attributes of the cells and scrolls row 25 along.
 */
#include "console/console.h"
#include "console/fatal_error.h"
#include "tests/support/scripted_device.h"

#include <gtest/gtest.h>
#include <string>

namespace vorna::testing {
namespace {

class ConsoleScreen : public ::testing::Test, public ScriptedConsole {
protected:
    void expectCursor(int row, int column) const {
        EXPECT_EQ(console.cursor().row, row);
        EXPECT_EQ(console.cursor().column, column);
    }
};

struct WriteCase {
    const char* name;
    int row;
    int column;
    std::string text;
    bool endLine;
    int landsRow; // where the first character lands
    int landsColumn;
    int cursorRow;
    int cursorColumn;
};

class WriteRule : public ConsoleScreen, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteRule, PlacesTheItemAndLeavesTheCursor) {
    const WriteCase& c = GetParam();
    console.moveCursor(c.row, c.column);
    console.writeText(c.text, c.endLine);
    // Compares only the part on the landing row: of 85 characters from column 1 that is min(85,
    // 80) = 80. The cursor position accounts for the rest.
    const int firstRowLength =
        std::min(static_cast<int>(c.text.size()), screenColumns - c.landsColumn + 1);
    EXPECT_EQ(screenText(c.landsRow, c.landsColumn, firstRowLength),
              c.text.substr(0, static_cast<std::size_t>(firstRowLength)));
    expectCursor(c.cursorRow, c.cursorColumn);
}

// An item that does not fit in the rest of its row moves whole to the next one: abc from column 79
// would need column 81, while ab ends in 80 and stays. From column 1 a break would gain nothing,
// so 85 characters wrap after 80 and leave the cursor in column 6. A full row that ends its line
// moves on one row, not two.
INSTANTIATE_TEST_SUITE_P(
    Items, WriteRule,
    ::testing::Values(
        WriteCase{"FullRowEndingTheLine", 5, 1, std::string(80, 'a'), true, 5, 1, 6, 1},
        WriteCase{"FullRowKeepsWaiting", 5, 1, std::string(80, 'a'), false, 5, 1, 5, 81},
        WriteCase{"TooLongBreaksFirst", 3, 79, "abc", false, 4, 1, 4, 4},
        WriteCase{"EndsInColumn80Fits", 3, 79, "ab", false, 3, 79, 3, 81},
        WriteCase{"LongerThanARowFromColumn1", 7, 1, std::string(85, 'q'), false, 7, 1, 8, 6},
        WriteCase{"EmptyItemDoesNotBreak", 3, 80, "", false, 3, 80, 3, 80},
        WriteCase{"EmptyItemEndingTheLine", 3, 40, "", true, 3, 40, 4, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleScreen, WaitingCursorWrapsOnlyWhenAnotherCharacterFollows) {
    console.moveCursor(3, 79);
    console.writeText("ab", false);
    // Only this write resolves the waiting column 81, and c lands in column 1 of the next row.
    console.writeText("c", false);
    EXPECT_EQ(screenText(3, 79, 2), "ab");
    EXPECT_EQ(screenText(4, 1, 1), "c");
    expectCursor(4, 2);
}

TEST_F(ConsoleScreen, LineBreakOnRow24ScrollsRows1To24Only) {
    console.moveCursor(1, 1);
    console.writeText("first", true);
    console.writeText("second", true);
    console.moveCursor(25, 1);
    console.writeText("bottom", false);
    console.setColors(15, 1);
    console.moveCursor(24, 1);
    // Filling row 24 and ending the line must scroll once only, or the z row would be on 22 rather
    // than 23.
    console.writeText(std::string(80, 'z'), true);

    EXPECT_EQ(screenText(1, 1, 6), "second");
    EXPECT_EQ(screenText(23, 1, 80), std::string(80, 'z'));
    EXPECT_EQ(screenText(24, 1, 80), std::string(80, ' '));
    // The row that scrolled in takes the current colours, background 1 and foreground 15.
    EXPECT_EQ(colours(24, 40), 0x1F);
    EXPECT_EQ(screenText(25, 1, 6), "bottom");
    expectCursor(24, 1);
}

TEST_F(ConsoleScreen, LineBreakOnRow25ScrollsTheWindowAndLeavesRow25) {
    console.moveCursor(24, 1);
    console.writeText("last", false);
    console.moveCursor(25, 1);
    // There is no row below 25 to go to: the window scrolls, moving "last" from 24 to 23, and the
    // cursor goes to row 24 while the status text stays.
    console.writeText("status", true);
    EXPECT_EQ(screenText(25, 1, 6), "status");
    EXPECT_EQ(screenText(23, 1, 4), "last");
    expectCursor(24, 1);
}

TEST_F(ConsoleScreen, WritePictureHasNoFitTest) {
    console.moveCursor(21, 71);
    // The number is too long for the picture, so it is printed in full behind a %. Its 12
    // characters start in column 71 and are split after ten; writeText would have moved them whole
    // to row 22. 12345678 is below 2^24 and thus exact as a float.
    console.writePicture("$$######,", 12345678.0F, false);
    EXPECT_EQ(screenText(21, 71, 10), "%$12,345,6");
    EXPECT_EQ(screenText(22, 1, 2), "78");
    expectCursor(22, 3);
}

// A 1 is written as three characters: blank, digit, blank. From column 78 they end in 80 and fit;
// from 79 the trailing blank would need column 81, so the number moves to row 9.
TEST_F(ConsoleScreen, WriteNumberCountsItsTrailingBlankInTheFitTest) {
    console.moveCursor(6, 78);
    console.writeNumber(1.0F, false);
    EXPECT_EQ(screenText(6, 78, 3), " 1 ");
    expectCursor(6, 81);

    console.moveCursor(8, 79);
    console.writeNumber(1.0F, true);
    EXPECT_EQ(screenText(8, 79, 2), "  ");
    EXPECT_EQ(screenText(9, 1, 3), " 1 ");
    expectCursor(10, 1);
}

struct ColourCase {
    int foreground;
    int background;
    std::uint8_t attribute;
};

class Colours : public ConsoleScreen, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(Colours, WritesCarryTheAttribute) {
    const ColourCase& c = GetParam();
    console.setColors(c.foreground, c.background);
    console.moveCursor(2, 2);
    console.writeText("#", false);
    EXPECT_EQ(console.attribute(), c.attribute);
    EXPECT_EQ(colours(2, 2), c.attribute);
    EXPECT_EQ(colours(2, 3), 0x07) << "cells not written keep their attribute";
}

// The low four bits of the foreground fill the low half of the attribute, the low three bits of
// the background go above them, and a foreground of 16 or more sets the top bit. So 6 on 15 gives
// 0x76, as 15 loses its top bit, and 30 on 6 gives 0x80 + 0x60 + 0x0E = 0xEE.
INSTANTIATE_TEST_SUITE_P(GamePairs, Colours,
                         ::testing::Values(ColourCase{7, 0, 0x07}, ColourCase{15, 0, 0x0F},
                                           ColourCase{15, 1, 0x1F}, ColourCase{15, 6, 0x6F},
                                           ColourCase{6, 15, 0x76}, ColourCase{0, 15, 0x70},
                                           ColourCase{0, 7, 0x70}, ColourCase{14, 4, 0x4E},
                                           ColourCase{30, 6, 0xEE}, ColourCase{31, 15, 0xFF}));

struct IllegalCall {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    void (*call)(Console&);
    FailurePoint where;
};

class IllegalArguments : public ConsoleScreen, public ::testing::WithParamInterface<IllegalCall> {};

TEST_P(IllegalArguments, AreFatal) {
    const IllegalCall& c = GetParam();
    try {
        c.call(console);
        // Without this a call that returns normally would pass the test.
        FAIL() << "no error";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.code(), ErrorCode::illegalFunctionCall);
        EXPECT_EQ(error.where(), c.where);
    }
}

// The values lie just outside the limits: foreground 0 to 31, background 0 to 15, rows 1 to 25,
// columns 1 to 80. Column 81 can result from writing but cannot be asked for.
INSTANTIATE_TEST_SUITE_P(
    Calls, IllegalArguments,
    ::testing::Values(
        IllegalCall{"Foreground32", [](Console& c) { c.setColors(32, 0); },
                    FailurePoint::setColors},
        IllegalCall{"Background16", [](Console& c) { c.setColors(0, 16); },
                    FailurePoint::setColors},
        IllegalCall{"NegativeColour", [](Console& c) { c.setColors(-1, 0); },
                    FailurePoint::setColors},
        IllegalCall{"Row0", [](Console& c) { c.moveCursor(0, 1); }, FailurePoint::moveCursor},
        IllegalCall{"Row26", [](Console& c) { c.moveCursor(26, 1); }, FailurePoint::moveCursor},
        IllegalCall{"Column0", [](Console& c) { c.moveCursor(1, 0); }, FailurePoint::moveCursor},
        IllegalCall{"Column81", [](Console& c) { c.moveCursor(1, 81); }, FailurePoint::moveCursor}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleScreen, ClearScreenBlanksRow25InTheCurrentColours) {
    console.moveCursor(25, 1);
    console.writeText("status", false);
    console.setColors(15, 1);
    // Unlike the clearWindow code, this takes in row 25 as well.
    console.clearScreen();
    EXPECT_EQ(screenText(25, 1, 80), std::string(80, ' '));
    EXPECT_EQ(colours(25, 80), 0x1F);
    EXPECT_EQ(colours(1, 1), 0x1F);
    expectCursor(1, 1);
}

struct ControlCase {
    const char* name;
    int row;
    int column;
    ControlCode code;
    int cursorRow;
    int cursorColumn;
};

class ControlCodes : public ConsoleScreen, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlCodes, MoveTheCursor) {
    const ControlCase& c = GetParam();
    console.moveCursor(c.row, c.column);
    console.writeText(std::string(1, charOf(c.code)), false);
    expectCursor(c.cursorRow, c.cursorColumn);
}

// Tab stops are 8 columns apart, at 9 and 17 here; a tab on a stop goes on to the next, and one
// from column 80 leaves the cursor waiting at 81. Left and right cross row edges, up and down keep
// the column, and moves that would leave the window at its first or last row do nothing. Line feed
// and carriage return have the same effect, a break to column 1.
INSTANTIATE_TEST_SUITE_P(
    Codes, ControlCodes,
    ::testing::Values(ControlCase{"BeepStays", 5, 10, ControlCode::bell, 5, 10},
                      ControlCase{"TabToNextStop", 5, 5, ControlCode::tab, 5, 9},
                      ControlCase{"TabOnAStopWritesAFullStop", 5, 9, ControlCode::tab, 5, 17},
                      ControlCase{"TabFromColumn80", 5, 80, ControlCode::tab, 5, 81},
                      ControlCase{"LineFeed", 5, 10, ControlCode::lineFeed, 6, 1},
                      ControlCase{"CarriageReturn", 5, 10, ControlCode::carriageReturn, 6, 1},
                      ControlCase{"Home", 12, 40, ControlCode::cursorHome, 1, 1},
                      ControlCase{"Right", 5, 10, ControlCode::cursorRight, 5, 11},
                      ControlCase{"RightPastColumn80", 5, 80, ControlCode::cursorRight, 6, 1},
                      ControlCase{"RightOnLastWindowRow", 24, 80, ControlCode::cursorRight, 24, 80},
                      ControlCase{"Left", 5, 10, ControlCode::cursorLeft, 5, 9},
                      ControlCase{"LeftBeforeColumn1", 5, 1, ControlCode::cursorLeft, 4, 80},
                      ControlCase{"LeftOnFirstRow", 1, 1, ControlCode::cursorLeft, 1, 1},
                      ControlCase{"Up", 5, 10, ControlCode::cursorUp, 4, 10},
                      ControlCase{"UpOnFirstRow", 1, 10, ControlCode::cursorUp, 1, 10},
                      ControlCase{"Down", 5, 10, ControlCode::cursorDown, 6, 10},
                      ControlCase{"DownOnLastWindowRow", 24, 10, ControlCode::cursorDown, 24, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleScreen, ActingCodesDrawNothingAndOtherLowCodesAreGlyphs) {
    console.moveCursor(5, 10);
    const std::string acting = {charOf(ControlCode::bell), charOf(ControlCode::cursorRight),
                                charOf(ControlCode::cursorLeft)};
    // Right then left brings the cursor back to column 10, so the glyphs written next start in the
    // same cell.
    console.writeText(acting, false);
    EXPECT_EQ(device.beeps(), 1);
    EXPECT_EQ(screenText(5, 10, 1), " ");

    console.writeText("\x01\x1b\x7f", false);
    EXPECT_EQ(screenText(5, 10, 3), "\x01\x1b\x7f");
}

TEST_F(ConsoleScreen, TabWritesBlanksInTheCurrentColours) {
    console.moveCursor(3, 1);
    console.writeText("xxxxxxxxxx", false);
    console.setColors(15, 1);
    // From column 3 the next stop is 9, so the tab overwrites columns 3 to 8 with six blanks;
    // column 9 is where the cursor lands and is left as it was.
    console.moveCursor(3, 3);
    console.writeText(std::string(1, charOf(ControlCode::tab)), false);
    EXPECT_EQ(screenText(3, 1, 10), "xx      xx");
    EXPECT_EQ(colours(3, 8), 0x1F);
    EXPECT_EQ(colours(3, 9), 0x07);
}

TEST_F(ConsoleScreen, FormFeedClearsTheWindowButNotRow25) {
    console.moveCursor(25, 1);
    console.writeText("status", false);
    console.moveCursor(10, 1);
    console.writeText("window", false);
    console.setColors(15, 1);
    // The clear uses the current colours and sends the cursor home, but it ends at row 24.
    console.writeText(std::string(1, charOf(ControlCode::clearWindow)), false);
    EXPECT_EQ(screenText(10, 1, 6), "      ");
    EXPECT_EQ(colours(10, 1), 0x1F);
    EXPECT_EQ(screenText(25, 1, 6), "status");
    expectCursor(1, 1);
}

TEST_F(ConsoleScreen, LineBreakCodeAtAWaitingCursorBreaksOnce) {
    console.moveCursor(5, 1);
    // After 80 characters the cursor waits at column 81. The line feed uses up that pending wrap,
    // so b is on row 6 and not on row 7.
    console.writeText(std::string(80, 'a') + charOf(ControlCode::lineFeed) + "b", false);
    EXPECT_EQ(screenText(6, 1, 1), "b");
}

TEST_F(ConsoleScreen, SystemTextKeepsTheCellsAttributes) {
    console.setColors(15, 1);
    console.moveCursor(10, 1);
    // The blanks lay down attribute 0x1F first; the colours are then changed, so a system write
    // that used the current ones would show 0x07.
    console.writeText("     ", false);
    console.setColors(7, 0);
    console.moveCursor(10, 1);
    // The bell code is drawn as a glyph here, where writeText would beep.
    console.writeSystemText("Hi\a");
    EXPECT_EQ(screenText(10, 1, 3), "Hi\a");
    EXPECT_EQ(colours(10, 1), 0x1F);
    EXPECT_EQ(colours(10, 3), 0x1F);
    console.systemLineBreak();
    expectCursor(11, 1);
}

TEST_F(ConsoleScreen, SystemTextWrapsAtTheEdgeAndScrollsTheWholeScreen) {
    console.moveCursor(2, 1);
    console.writeText("second", false);
    console.setColors(15, 1);
    console.moveCursor(25, 1);
    console.writeText("status", false);
    console.setColors(7, 0);
    console.moveCursor(24, 79);
    // a and b fill columns 79 and 80; c goes on to row 25 and overwrites the s of "status".
    console.writeSystemText("abc");
    EXPECT_EQ(screenText(24, 79, 2), "ab");
    EXPECT_EQ(screenText(25, 1, 6), "ctatus") << "system output goes on to row 25";
    EXPECT_EQ(colours(25, 1), 0x1F);
    expectCursor(25, 2);

    // On row 25 this break scrolls the full 25 rows, unlike writeText: "second" moves from row 2
    // to 1 and the overwritten status line to 24.
    console.writeSystemText("\r\n");
    EXPECT_EQ(screenText(1, 1, 6), "second");
    EXPECT_EQ(screenText(24, 1, 6), "ctatus");
    EXPECT_EQ(screenText(25, 1, 6), "      ");
    EXPECT_EQ(colours(25, 1), 0x1F) << "the new row takes the colours under the cursor";
    expectCursor(25, 1);

    console.moveCursor(5, 1);
    // A full row of system text does not wait at column 81; the cursor is on the next row at once.
    console.writeSystemText(std::string(80, 'x'));
    expectCursor(6, 1);
}

} // namespace
} // namespace vorna::testing
