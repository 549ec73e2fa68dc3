/*
 * Checks the screen, the cursor and the moment of the answering key after reportFatalError and
 * reportBreak, and the form of the failure addresses. One ScriptedDevice fills three of the
 * console's four device places, and LateKeyboard the other. The keyboard notes the device's
 * elapsed time as it hands over the answering key, which the tests read back after the report
 * returns.
 */
#include "console/console.h"
#include "console/fatal_error.h"
#include "tests/support/scripted_device.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <set>
#include <string>

namespace vorna {
namespace {

using namespace std::chrono_literals;
using vorna::testing::screenText;
using vorna::testing::ScriptedDevice;

// Keys typed ahead come at once; the answering key comes only to a waiting read, as a
// player's key would once the message is on the screen.
class LateKeyboard final : public Keyboard {
public:
    explicit LateKeyboard(ScriptedDevice& clock) : clock_(clock) {}

    std::string typedAhead;
    // Empty until the answering key is given, so it also tells that the one answer is spent.
    std::optional<std::chrono::microseconds> keyTakenAt;

    // Typed keys go first, whatever the timeout. With none left, a zero timeout finds nothing, and
    // the first waiting read gets 'k'; a second one throws instead of hanging the test.
    std::optional<KeyEvent> nextKey(std::chrono::milliseconds timeout) override {
        if (!typedAhead.empty()) {
            const auto code = static_cast<std::uint8_t>(typedAhead.front());
            typedAhead.erase(0, 1);
            return KeyEvent::character(code);
        }
        if (timeout == 0ms) {
            return std::nullopt;
        }
        if (keyTakenAt) {
            throw vorna::testing::ScriptExhausted();
        }
        keyTakenAt = clock_.elapsed();
        return KeyEvent::character('k');
    }
    void dropTypedAhead() override { typedAhead.clear(); }

private:
    ScriptedDevice& clock_;
};

class FatalReportTest : public ::testing::Test {
protected:
    ScriptedDevice device;
    // Members are built in this order: the keyboard refers to the device, and the console is given
    // both.
    LateKeyboard keyboard{device};
    Console console{Devices{device, keyboard, device, device}};

    std::string row(int number) const { return screenText(console.screen(), number, 1, 80); }
    static std::string padded(const std::string& text) {
        // The text may have at most 80 characters, as the count is unsigned and would wrap below
        // zero.
        return text + std::string(80 - text.size(), ' ');
    }
};

TEST_F(FatalReportTest, ReportsTheErrorAndWaitsForAFreshKey) {
    console.clearScreen();
    console.moveCursor(5, 1);
    console.writeText("ABC", false);
    keyboard.typedAhead = "xyz";

    reportFatalError(console, FatalError(ErrorCode::fileNotFound, FailurePoint::openTextFile));

    EXPECT_EQ(row(5), padded("ABC"));
    EXPECT_EQ(row(6), padded("File not found in module VORNA    at address " +
                             failureAddress(FailurePoint::openTextFile)));
    EXPECT_EQ(row(7), padded(""));
    EXPECT_EQ(row(8), padded("Hit any key to return to system"));
    EXPECT_EQ(console.cursor().row, 9);
    EXPECT_EQ(console.cursor().column, 1);
    // The keys typed before the report did not answer it; the prompt was on screen before
    // the wait.
    ASSERT_TRUE(keyboard.keyTakenAt.has_value());
    // Had x, y or z answered, the time would still be empty. It is the device's elapsed time, not
    // real time.
    EXPECT_GE(*keyboard.keyTakenAt, 1000ms);
    // Read from the last frame presented, as the console's own screen could hold a prompt not yet
    // shown.
    EXPECT_EQ(screenText(device.lastFrame(), 8, 1, 31), "Hit any key to return to system");
}

TEST_F(FatalReportTest, ReportKeepsTheColoursOfTheCellsItPassesAndScrollsAtTheBottom) {
    console.setColors(15, 1);
    console.clearScreen();
    console.setColors(7, 0);
    // From row 23 the message goes to row 24, a blank to 25, the prompt to 26 and the cursor to
    // 27; two scrolls bring these to 22, 23, 24 and 25.
    console.moveCursor(23, 10);
    reportFatalError(console, FatalError(ErrorCode::inputPastEndOfFile, FailurePoint::readField));

    // The report runs down to row 25 and then scrolls the whole screen: the message line ends
    // up two rows above the prompt, the cursor on the bottom row.
    EXPECT_EQ(row(22), padded("Input past end of file in module VORNA    at address " +
                              failureAddress(FailurePoint::readField)));
    EXPECT_EQ(row(24), padded("Hit any key to return to system"));
    EXPECT_EQ(row(25), padded(""));
    EXPECT_EQ(console.cursor().row, 25);
    // Background 1 and foreground 15 make 0x1F; the colours set last, 7 on 0, would give 0x07.
    EXPECT_EQ(vorna::testing::colours(console.screen(), 22, 1), 0x1F);
    EXPECT_EQ(vorna::testing::colours(console.screen(), 25, 1), 0x1F);
}

TEST_F(FatalReportTest, BreakReportHasOnlyThePrompt) {
    console.clearScreen();
    console.moveCursor(3, 1);
    console.writeText("12*Break*", false);
    keyboard.typedAhead = "q";

    reportBreak(console);

    EXPECT_EQ(row(3), padded("12*Break*"));
    // With no message and no blank row, the prompt comes right under the interrupted line.
    EXPECT_EQ(row(4), padded("Hit any key to return to system"));
    EXPECT_EQ(row(5), padded(""));
    EXPECT_EQ(console.cursor().row, 5);
    EXPECT_EQ(console.cursor().column, 1);
    ASSERT_TRUE(keyboard.keyTakenAt.has_value());
    EXPECT_GE(*keyboard.keyTakenAt, 1000ms);
}

TEST(FailureAddress, EachFailingOperationHasItsOwnAddress) {
    const FailurePoint points[] = {
        FailurePoint::moveCursor,    FailurePoint::setColors, FailurePoint::playTone,
        FailurePoint::openTextFile,  FailurePoint::readField, FailurePoint::writeRecord,
        FailurePoint::closeTextFile,
    };
    std::set<std::string> offsets;
    for (const FailurePoint point : points) {
        const std::string address = failureAddress(point);
        EXPECT_TRUE(std::regex_match(address, std::regex("[0-9A-F]{4}:[0-9A-F]{4}"))) << address;
        // Skips four digits and the colon. Offsets are compared alone, so two addresses that
        // differ only before the colon count as one and leave the set too small.
        const std::string offset = address.substr(5);
        EXPECT_NE(offset, "0000") << static_cast<int>(point);
        offsets.insert(offset);
    }
    EXPECT_EQ(offsets.size(), std::size(points));
}

} // namespace
} // namespace vorna
