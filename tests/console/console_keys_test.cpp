#include "console/console.h"
#include "tests/support/scripted_device.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <string>

namespace vorna::testing {
namespace {

using namespace std::chrono_literals;

// The leading :: matters: inside vorna::testing a plain testing names this namespace, not the test
// library's.
class ConsoleKeys : public ::testing::Test, public ScriptedConsole {};

struct KeyCase {
    const char* name;
    KeyEvent key;
    std::string polled;
    std::string waited;
};

class KeyForms : public ConsoleKeys, public ::testing::WithParamInterface<KeyCase> {};

// The key is pressed twice because a read takes it out of the queue, so pollKey and waitKey need
// one press apiece.
TEST_P(KeyForms, PollKeyGivesTheFullFormAndWaitKeyOneCharacter) {
    const KeyCase& c = GetParam();
    device.press(c.key);
    EXPECT_EQ(console.pollKey(), c.polled);
    device.press(c.key);
    EXPECT_EQ(console.waitKey(), c.waited);
}

// The texts of the key forms: one character, or the prefix and the scan code.
std::string text(ControlCode code) {
    // Built by count, so that a character with code zero still gives a string of length one.
    return std::string(1, charOf(code));
}
std::string text(ScanCode code) {
    return text(ControlCode::extendedKeyPrefix) + charOf(code);
}
const std::string prefixAlone = text(ControlCode::extendedKeyPrefix);

KeyCase control(const char* name, ControlCode code) {
    return {name, KeyEvent::control(code), text(code), text(code)};
}
KeyCase extended(const char* name, ScanCode code) {
    return {name, KeyEvent::extended(code), text(code), prefixAlone};
}

// CodeZeroCharacter and the extended keys give the same text from waitKey; only pollKey, with its
// second character, tells them apart. High shows that a byte above 127 passes through unchanged as
// one character.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyForms,
    ::testing::Values(KeyCase{"Letter", KeyEvent::character('p'), "p", "p"},
                      control("Enter", ControlCode::enter), control("Esc", ControlCode::escape),
                      control("Backspace", ControlCode::backspace),
                      control("CodeZeroCharacter", ControlCode::extendedKeyPrefix),
                      KeyCase{"High", KeyEvent::character(0xE9), "\xe9", "\xe9"},
                      extended("Up", ScanCode::up), extended("Left", ScanCode::left),
                      extended("F12", ScanCode::f12)),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleKeys, KeysComeOldestFirstAndWaitKeyDropsTheScanCode) {
    device.press(ScanCode::right);
    device.type("ab");
    // The scan code goes with its prefix: the next read gives a, not the rest of this key.
    EXPECT_EQ(console.waitKey(), prefixAlone);
    EXPECT_EQ(console.waitKey(), "a");
    EXPECT_EQ(console.pollKey(), "b");
    EXPECT_EQ(console.pollKey(), "");
}

// A key the player presses only once the game waits comes to the second poll, which waits
// for it; no virtual time passes, as nothing but a key ends that wait.
TEST_F(ConsoleKeys, FirstEmptyPollReturnsAtOnceAndTheNextWaitsForAKey) {
    device.answer("k");
    EXPECT_EQ(console.pollKey(), "");
    EXPECT_EQ(console.pollKey(), "k");
    EXPECT_EQ(device.elapsed(), 0us);
}

TEST_F(ConsoleKeys, AKeyEndsTheIdleRun) {
    device.answer("x");
    // The first empty poll returns at once; it is the second in a row that waits and so receives
    // x.
    console.pollKey();
    EXPECT_EQ(console.pollKey(), "x");
    EXPECT_EQ(console.pollKey(), "") << "the first empty poll after a key does not wait";
    // Again the second empty poll in a row, so it waits, and with no answer left the script ends.
    EXPECT_THROW(console.pollKey(), ScriptExhausted);
    EXPECT_EQ(device.elapsed(), 0us);
}

TEST_F(ConsoleKeys, WaitKeyWaitsWithoutATimeLimit) {
    device.answer("k");
    EXPECT_EQ(console.waitKey(), "k");
    EXPECT_THROW(console.waitKey(), ScriptExhausted);
    EXPECT_EQ(device.elapsed(), 0us) << "a wait in slices would have moved the clock on";
}

TEST_F(ConsoleKeys, EachKeyGivesOneFrameOfAPollingGame) {
    console.writeText("drawn", true);
    device.answer("k");
    EXPECT_EQ(console.pollKey(), "");
    EXPECT_EQ(console.pollKey(), "k");
    // Nothing has been written since "drawn", so the three polls together give one frame.
    EXPECT_EQ(console.pollKey(), "");
    EXPECT_EQ(device.frames(), 1);
    // Qualified because the fixture's own screenText, which reads the console's current screen,
    // hides the free function that reads a presented frame.
    EXPECT_EQ(testing::screenText(device.lastFrame(), 1, 1, 5), "drawn");
    EXPECT_FALSE(device.lastCursor().visible);

    device.type("kk");
    EXPECT_EQ(console.pollKey(), "k");
    console.writeText("again", true);
    EXPECT_EQ(console.pollKey(), "k");
    EXPECT_EQ(device.frames(), 1) << "no frame while keys are still pending";
    // With the queue empty again this poll presents the changed screen, though it returns without
    // waiting.
    EXPECT_EQ(console.pollKey(), "");
    EXPECT_EQ(device.frames(), 2);
    EXPECT_EQ(testing::screenText(device.lastFrame(), 2, 1, 5), "again");
}

// Unlike pollKey, waitKey presents a changed screen even when keys are already typed; the second
// call finds no change and adds no frame.
TEST_F(ConsoleKeys, WaitKeyPresentsOnlyAChangedScreen) {
    console.writeText("first", false);
    device.type("ab");
    console.waitKey();
    console.waitKey();
    EXPECT_EQ(device.frames(), 1);
    EXPECT_EQ(testing::screenText(device.lastFrame(), 1, 1, 5), "first");
}

TEST_F(ConsoleKeys, FlushKeysEmptiesTheQueueAndTheDevice) {
    device.typeAhead("abc");
    device.typeAhead(ScanCode::up);
    console.flushKeys();
    EXPECT_EQ(device.pendingKeys(), 0U);
    EXPECT_EQ(console.pollKey(), "");
}

TEST_F(ConsoleKeys, AnAnsweringKeyComesAfterTheFlush) {
    device.typeAhead("ab");
    device.answer("k");
    console.flushKeys();
    EXPECT_EQ(device.pendingKeys(), 1U);
    EXPECT_EQ(console.waitKey(), "k");
}

// A key a test types for the game and a flush then drops would vanish unseen: the scripted
// device refuses that flush.
TEST_F(ConsoleKeys, AFlushThatWouldDropATypedKeyIsRefused) {
    device.typeAhead("a");
    device.type("b");
    EXPECT_THROW(console.flushKeys(), testing::TypedKeyDropped);
}

TEST_F(ConsoleKeys, PausePresentsThenSleepsOnTheClock) {
    console.writeText("report", false);
    console.pause(250ms);
    EXPECT_EQ(device.frames(), 1);
    EXPECT_EQ(device.elapsed(), 250ms);
}

} // namespace
} // namespace vorna::testing

namespace vorna::testing {
namespace {

// Keys typed while the game waits for a tone wait in the type-ahead queue, oldest first, as far
// as its 15 places go; the keys typed once it is full are lost, the first key after it is not.
TEST_F(ConsoleKeys, TheTypeAheadQueueHoldsFifteenKeysTypedWhileATonePlays) {
    const std::string typed = "abcdefghijklmnopqrst";
    // Below, at and above the 15 places: of 20 keys, a to o are kept and p to t are lost.
    for (const std::size_t count : {std::size_t{10}, std::size_t{15}, typed.size()}) {
        SCOPED_TRACE(count);
        device.type(typed.substr(0, count));
        device.answer("z");
        console.playTone(50, 2);
        // This tone has to wait for the one before it, and during that wait the typed keys move
        // into the queue.
        console.playTone(50, 2);
        std::string queued;
        // Ends at the first empty poll, which does not wait, so the answer z is left for waitKey
        // below.
        for (std::string key = console.pollKey(); !key.empty(); key = console.pollKey()) {
            queued += key;
        }
        // The explicit type is needed, as count and the literal 15 differ in type and std::min
        // could not deduce one.
        EXPECT_EQ(queued, typed.substr(0, std::min<std::size_t>(count, 15)));
        EXPECT_EQ(console.waitKey(), "z");
    }
}

} // namespace
} // namespace vorna::testing
