/*
 * Drives promptNumber through whole editing sessions: keys are scripted first, one call then
 * prompts, echoes, edits and parses them, and the tests read back the value, the screen cells and
 * the cursor. Since the keys of a second attempt can be typed ahead, a refused line and its repeat
 * run within a single call. An accepted line leaves the cursor hidden at the start of the next
 * row. A session without Enter ends by exception, with ScriptExhausted when the keys run out or
 * BreakRequested on Ctrl-C.
 */
#include "console/console.h"
#include "console/fatal_error.h"
#include "tests/support/scripted_device.h"

#include <gtest/gtest.h>
#include <string>

namespace vorna::testing {
namespace {

constexpr std::string_view prompt = "Site? ";
// Six columns, kept as int for screen arithmetic: with the prompt in column 1 the echo starts in
// column 7.
constexpr int promptWidth = static_cast<int>(prompt.size());
constexpr ControlCode enter = ControlCode::enter;
constexpr ControlCode backspace = ControlCode::backspace;

std::string backspaces(std::size_t count) {
    return std::string(count, charOf(backspace));
}

class ConsolePrompt : public ::testing::Test, public ScriptedConsole {
protected:
    // The prompt at the start of `row`, with a line of dots on the row below it to show
    // which rows the editor leaves alone.
    void promptAt(int row) {
        // The dots go first because the prompt is written wherever the cursor is left. They fill
        // the row without ending the line, so nothing scrolls.
        console.moveCursor(row + 1, 1);
        console.writeText(std::string(80, '.'), false);
        console.moveCursor(row, 1);
    }
};

struct AcceptedCase {
    const char* name;
    std::string line;
    float value;
};

class AcceptedLines : public ConsolePrompt, public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(AcceptedLines, GiveTheirValueAndEndTheLine) {
    const AcceptedCase& c = GetParam();
    promptAt(8);
    device.type(c.line, enter);
    EXPECT_EQ(console.promptNumber(prompt), c.value);
    EXPECT_EQ(screenText(8, 1, promptWidth + static_cast<int>(c.line.size())),
              std::string(prompt) + c.line);
    EXPECT_EQ(console.cursor().row, 9);
    EXPECT_EQ(console.cursor().column, 1);
    EXPECT_FALSE(console.cursor().visible);
}

// An empty or blank line counts as zero and is not refused. &H1F is 16 + 15 = 31. The expected
// values are exact in binary, so floats can be compared with plain equality.
INSTANTIATE_TEST_SUITE_P(Lines, AcceptedLines,
                         ::testing::Values(AcceptedCase{"Empty", "", 0.0F},
                                           AcceptedCase{"Blanks", "   ", 0.0F},
                                           AcceptedCase{"BlanksAround", "  7  ", 7.0F},
                                           AcceptedCase{"Signed", "-2.5", -2.5F},
                                           AcceptedCase{"Exponent", "1.5E3", 1500.0F},
                                           AcceptedCase{"Hex", "&H1F", 31.0F},
                                           AcceptedCase{"TypeMark", "12!", 12.0F}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    std::string line;
    std::string message; // the row before "Redo from start", if any
};

class RefusedLines : public ConsolePrompt, public ::testing::WithParamInterface<RefusedCase> {};

// Without a message the line is on row 8, the skipped row is 9, "Redo from start" is on 10 and the
// new prompt on 11; a message takes row 10 and moves the last two to 11 and 12.
TEST_P(RefusedLines, AreAskedAgainThreeOrFourRowsLower) {
    const RefusedCase& c = GetParam();
    promptAt(8);
    device.type(c.line, enter, "5", enter);
    EXPECT_EQ(console.promptNumber(prompt), 5.0F);

    EXPECT_EQ(screenText(8, 1, promptWidth + static_cast<int>(c.line.size())),
              std::string(prompt) + c.line);
    EXPECT_EQ(screenText(9, 1, 80), std::string(80, '.')) << "the row after the line is skipped";
    int row = 10;
    if (!c.message.empty()) {
        // One column more than the message, to show that it ends there.
        EXPECT_EQ(screenText(row, 1, static_cast<int>(c.message.size()) + 1), c.message + " ");
        ++row;
    }
    EXPECT_EQ(screenText(row, 1, 16), "Redo from start ");
    EXPECT_EQ(screenText(row + 1, 1, promptWidth + 2), std::string(prompt) + "5 ");
    EXPECT_EQ(console.cursor().row, row + 2);
}

// 1E39 is beyond the largest float, about 3.4E38, and 40000 beyond the largest 16-bit integer,
// 32767; these two get a message of their own. The others do not form one complete number and get
// only the request to start again.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedLines,
    ::testing::Values(RefusedCase{"Letters", "abc", ""}, RefusedCase{"Comma", "7,3", ""},
                      RefusedCase{"TrailingLetter", "7x", ""},
                      RefusedCase{"SecondNumber", "7 3", ""}, RefusedCase{"SignAlone", "-", ""},
                      RefusedCase{"TooLarge", "1E39", "Overflow"},
                      RefusedCase{"IntegerOutOfRange", "40000%", "Type mismatch"}),
    [](const auto& info) { return std::string(info.param.name); });

// Enter on the accepted line scrolls a third time: the refused line goes from row 23 to 20, the
// message ends on 22 and the second prompt on 23. Row 25 is outside the window and keeps its
// status text.
TEST_F(ConsolePrompt, RefusalsNearTheBottomScrollTheWindow) {
    console.moveCursor(25, 1);
    console.writeText("status", false);
    console.moveCursor(23, 1);
    device.type("x", enter, "2", enter);
    EXPECT_EQ(console.promptNumber(prompt), 2.0F);
    // Line on 23, skipped 24, message and new prompt after two scrolls.
    EXPECT_EQ(screenText(20, 1, 7), "Site? x");
    EXPECT_EQ(screenText(22, 1, 15), "Redo from start");
    EXPECT_EQ(screenText(23, 1, 7), "Site? 2");
    EXPECT_EQ(screenText(25, 1, 6), "status");
}

TEST_F(ConsolePrompt, TheCursorShowsOnlyWhileEditing) {
    console.writeText("Count? ", false);
    device.type("4");
    // No Enter follows, so the editor is stopped while still editing and its last frame shows the
    // cursor in use. The 7 characters of the label and the typed 4 put it in column 9.
    EXPECT_THROW(console.promptNumber(""), ScriptExhausted);
    EXPECT_TRUE(device.lastCursor().visible);
    EXPECT_EQ(device.lastCursor().row, 1);
    EXPECT_EQ(device.lastCursor().column, 9);
    EXPECT_EQ(testing::screenText(device.lastFrame(), 1, 1, 8), "Count? 4");
}

TEST_F(ConsolePrompt, EchoUsesTheCurrentColours) {
    console.setColors(14, 4);
    device.type("9", enter);
    console.promptNumber(prompt);
    // Background 4 in the high half and foreground 14 in the low half give 0x4E.
    EXPECT_EQ(colours(1, promptWidth + 1), 0x4E);
}

TEST_F(ConsolePrompt, BackspaceAndEscEditTheLine) {
    // The first backspace meets an empty line and must leave the prompt alone. Then 12 loses its 2
    // and gains a 3.
    device.type(backspace, "12", backspace, "3", enter);
    EXPECT_EQ(console.promptNumber(prompt), 13.0F);
    EXPECT_EQ(screenText(1, 1, promptWidth + 3), "Site? 13 ");

    // Esc drops the whole typed line, and the blanks after the 6 show that its echo is erased too.
    device.type("45", ControlCode::escape, "6", enter);
    EXPECT_EQ(console.promptNumber(prompt), 6.0F);
    EXPECT_EQ(screenText(2, 1, promptWidth + 3), "Site? 6  ");
}

TEST_F(ConsolePrompt, BackspaceFollowsTheEchoBackAcrossAWrap) {
    console.moveCursor(24, 75);
    // "Site? " ends in column 80; the typed text wraps onto a scrolled row 24.
    device.type("abcd", backspaces(4), "7", enter);
    EXPECT_EQ(console.promptNumber(prompt), 7.0F);
    // Row 24 scrolled once for the wrap and once for Enter, so the prompt is now on 22 and the
    // echo on 23.
    EXPECT_EQ(screenText(22, 75, 6), "Site? ");
    EXPECT_EQ(screenText(23, 1, 4), "7   ");
}

TEST_F(ConsolePrompt, BackspaceFindsTheEchoLeftOnRow25WhenTheWindowScrolls) {
    console.moveCursor(25, 72);
    // The prompt ends in column 77; "abc" fill row 25, the rest wraps onto row 24.
    device.type("abcdefg", backspaces(7), "9", enter);
    EXPECT_EQ(console.promptNumber(prompt), 9.0F);
    // Scrolling does not move row 25, so the way back from row 24 leads to column 80 of row 25,
    // not of row 23. The 9 then stands in column 78, where the a was.
    EXPECT_EQ(screenText(25, 72, 9), "Site? 9  ");
}

TEST_F(ConsolePrompt, TheLineHoldsAtMost255Characters) {
    // 254 blanks and the 7 make 255 characters; the 8 finds the line full, gives the one beep and
    // is dropped, or the value would be 78.
    device.type(std::string(254, ' '), "7", "8", enter);
    EXPECT_EQ(console.promptNumber(""), 7.0F);
    EXPECT_EQ(device.beeps(), 1);
}

TEST_F(ConsolePrompt, CtrlCWritesBreakAfterTheTypedText) {
    device.type("12", ControlCode::ctrlC);
    EXPECT_THROW(console.promptNumber(prompt), BreakRequested);
    // 6 columns of prompt, 2 typed characters and the 7 of *Break* end in column 15.
    EXPECT_EQ(screenText(1, 1, promptWidth + 9), "Site? 12*Break*");
    EXPECT_FALSE(console.cursor().visible);
}

} // namespace
} // namespace vorna::testing
