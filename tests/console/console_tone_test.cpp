/*
 * Checks that playTone starts a tone and returns, so that the waiting falls to the next tone. That
 * later call first waits out the remainder of the sounding tone and presents the screen before it
 * does. Time is virtual, so start times and durations can be compared in microseconds. A call with
 * zero ticks, or endProgram, drops the sounding tone and with it the wait.
 */
#include "console/console.h"
#include "console/fatal_error.h"
#include "tests/support/scripted_device.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>

namespace vorna::testing {
namespace {

using namespace std::chrono_literals;

// 33/582.6 seconds per tick.
constexpr auto twoTicks = 113285us;
// 5 * 33 / 582.6 s = 0.283213 s, rounded to whole microseconds.
constexpr auto fiveTicks = 283213us;

class ConsoleTone : public ::testing::Test, public ScriptedConsole {};

TEST_F(ConsoleTone, TheNextToneWaitsForTheSoundingOne) {
    console.playTone(50, 2);
    EXPECT_EQ(device.elapsed(), 0us);
    console.playTone(50, 2);
    EXPECT_EQ(device.elapsed(), twoTicks);

    ASSERT_EQ(device.tones().size(), 2U);
    EXPECT_EQ(device.tones()[0].frequencyHz, 50);
    EXPECT_EQ(device.tones()[0].duration, twoTicks);
    EXPECT_EQ(device.tones()[1].startedAt, twoTicks);
}

TEST_F(ConsoleTone, AToneReturnsBeforeItEnds) {
    console.playTone(880, 5);
    EXPECT_EQ(device.elapsed(), 0us);
    ASSERT_EQ(device.tones().size(), 1U);
    EXPECT_EQ(device.tones()[0].duration, fiveTicks);
}

TEST_F(ConsoleTone, OnlyTheRemainderOfTheSoundingToneIsWaitedFor) {
    console.playTone(80, 10);
    // Ten ticks last 566426 us, so after the sleep of 500 ms only 66426 us are left to wait.
    device.sleepFor(500ms);
    console.playTone(50, 2);
    EXPECT_EQ(device.tones()[1].startedAt, 566426us);
}

TEST_F(ConsoleTone, TheScreenIsPresentedBeforeTheWait) {
    console.writeText("found", false);
    console.playTone(50, 2);
    // The first tone has nothing to wait for, so it presents nothing.
    EXPECT_EQ(device.frames(), 0);
    console.playTone(50, 2);
    EXPECT_EQ(device.frames(), 1);
    EXPECT_EQ(testing::screenText(device.lastFrame(), 1, 1, 5), "found");
}

TEST_F(ConsoleTone, ATooShortToneSoundsNothingAndDoesNotWait) {
    console.playTone(50, 2);
    // 0.01 * 33 is 0.33 of a timer period, which rounds to none. Such a tone is skipped before the
    // wait, so the sounding one plays on.
    console.playTone(50, 0.01);
    EXPECT_EQ(device.elapsed(), 0us);
    EXPECT_EQ(device.tones().size(), 1U);
}

TEST_F(ConsoleTone, ZeroTicksSilencesAndDropsTheSoundingTone) {
    console.playTone(50, 2);
    // With zero ticks the frequency is not checked: 9999999 would be illegal in a tone that has a
    // length.
    console.playTone(9999999, 0);
    EXPECT_EQ(device.silences(), 1);
    console.playTone(50, 2);
    EXPECT_EQ(device.elapsed(), 0us);
}

TEST_F(ConsoleTone, FrequencyZeroIsARest) {
    // A rest gives the device no tone but takes up its time: the next one starts two ticks later.
    console.playTone(0, 2);
    EXPECT_TRUE(device.tones().empty());
    console.playTone(50, 2);
    EXPECT_EQ(device.tones().at(0).startedAt, twoTicks);
}

struct IllegalTone {
    const char* name;
    int frequencyHz;
    double ticks;
};

class IllegalTones : public ConsoleTone, public ::testing::WithParamInterface<IllegalTone> {};

TEST_P(IllegalTones, AreFatal) {
    const IllegalTone& c = GetParam();
    try {
        console.playTone(c.frequencyHz, c.ticks);
        FAIL() << "no error";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.code(), ErrorCode::illegalFunctionCall);
        EXPECT_EQ(error.where(), FailurePoint::playTone);
    }
    EXPECT_TRUE(device.tones().empty());
}

// 65535.5 rounds to 65536, one above the limit on ticks. Frequencies run from 37 to 32767, so 36
// and 32768 are the nearest illegal ones.
INSTANTIATE_TEST_SUITE_P(
    Arguments, IllegalTones,
    ::testing::Values(IllegalTone{"NegativeTicks", 50, -1}, IllegalTone{"TooManyTicks", 50, 65536},
                      IllegalTone{"RoundsAboveTheLimit", 50, 65535.5},
                      IllegalTone{"NotANumber", 50, std::nan("")}, IllegalTone{"TooLow", 36, 1},
                      IllegalTone{"TooHigh", 32768, 1}, IllegalTone{"Negative", -50, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleTone, LimitsThemselvesAreLegal) {
    // 65535.4 rounds down to the limit and passes.
    console.playTone(37, 65535.4);
    // 33 / 44 is 0.75 of a timer period, which rounds up to one, so this very short tone does
    // sound.
    console.playTone(32767, 1.0 / 44.0);
    ASSERT_EQ(device.tones().size(), 2U);
    // The longest tone is 65535 timer periods of 1/582.6 s, however many ticks are asked.
    EXPECT_NEAR(static_cast<double>(device.tones()[0].duration.count()), 112487127, 1);
}

TEST_F(ConsoleTone, ATickLastsThirtyThreeTimerPeriods) {
    for (const double ticks : {1.0, 10.0, 1985.0}) {
        // Drops the tone of the round before, so that the next one starts without waiting for it.
        console.playTone(0, 0);
        console.playTone(440, ticks);
        EXPECT_NEAR(static_cast<double>(device.tones().back().duration.count()),
                    ticks * 33 / 582.6 * 1e6, 1)
            << ticks << " ticks";
    }
    console.playTone(0, 0);
    // 2000 * 33 = 66000 periods are cut to 65535, while the 1985 * 33 = 65505 above still fit.
    console.playTone(440, 2000);
    EXPECT_NEAR(static_cast<double>(device.tones().back().duration.count()), 112487127, 1);
}

TEST_F(ConsoleTone, AnIllegalFrequencyFailsAfterTheWait) {
    console.playTone(50, 2);
    // The frequency is checked only once the wait is over, so the clock has moved on by two ticks
    // when the error comes.
    EXPECT_THROW(console.playTone(20, 2), FatalError);
    EXPECT_EQ(device.elapsed(), twoTicks);
}

TEST_F(ConsoleTone, EndProgramSilencesAndDropsTheTone) {
    console.playTone(80, 10);
    // The console stays usable after this, and the next tone starts without a wait.
    console.endProgram();
    EXPECT_EQ(device.silences(), 1);
    console.playTone(50, 2);
    EXPECT_EQ(device.elapsed(), 0us);
}

// The speaker lets go of its device at its turn, which a wait for a key does not overrun: the
// game waits in waitKey, or polls in a loop.
struct SpeakerTurn {
    const char* name;
    void (*wait)(Console&);
};

class SpeakerTurns : public ConsoleTone, public ::testing::WithParamInterface<SpeakerTurn> {};

TEST_P(SpeakerTurns, AWaitForAKeyEndsInTimeForTheSpeakerToLetGo) {
    console.playTone(50, 2);
    // The tone ends at 113285 us, but the device is held until 130400 us. The speaker lets go at
    // the next whole millisecond, 131 ms.
    device.holdSpeakerUntil(130'400us);
    // With no key scripted, the wait goes on after the speaker's turn and then ends by exception.
    EXPECT_THROW(GetParam().wait(console), ScriptExhausted);
    EXPECT_EQ(device.speakerLetGoAt(), 131ms);
    EXPECT_EQ(device.elapsed(), 131ms) << "after the speaker's turn only a key ends the wait";
}

INSTANTIATE_TEST_SUITE_P(Waits, SpeakerTurns,
                         ::testing::Values(SpeakerTurn{"WaitKey",
                                                       [](Console& console) { console.waitKey(); }},
                                           SpeakerTurn{"PollingLoop",
                                                       [](Console& console) {
                                                           // The loop has no exit of its own: once a poll waits
                                                           // and the script holds no key, ScriptExhausted
                                                           // leaves it.
                                                           for (;;) {
                                                               console.pollKey();
                                                           }
                                                       }}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorna::testing
