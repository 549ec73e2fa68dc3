/*
 * Checks the random number generator by its 24-bit state and by the fraction derived from it, and
 * the clock reading used to seed it. A call of randomFraction moves the state on, so the order of
 * draws and seeds decides the expected numbers.
 */
#include "console/console.h"
#include "tests/support/scripted_device.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>

namespace vorna::testing {
namespace {

// The divisor is 2^24. States below it fit a float exactly and the division changes only the
// exponent, so results can be compared for equality.
constexpr float fraction(std::uint32_t state) {
    return static_cast<float>(state) / 16777216.0F;
}

class ConsoleRandom : public ::testing::Test, public ScriptedConsole {
protected:
    void expectSequence(const std::array<std::uint32_t, 3>& states) {
        for (const std::uint32_t state : states) {
            EXPECT_EQ(console.randomFraction(), fraction(state));
            EXPECT_EQ(console.randomState(), state);
        }
    }
};

TEST_F(ConsoleRandom, UnseededSequenceStartsFromTheStartState) {
    EXPECT_EQ(console.randomState(), 0x050000U);
    expectSequence({11837123, 8949370, 9722709});
}

TEST_F(ConsoleRandom, SeedZeroAtStartGivesStateZero) {
    console.seedRandom(0.0);
    EXPECT_EQ(console.randomState(), 0U);
    expectSequence({12820163, 6000250, 1792853});
}

TEST_F(ConsoleRandom, TimeOfDaySeed) {
    device.setTimeOfDay({12, 34, 56, 78});
    const float seconds = console.secondsSinceMidnight();
    // A float near 45296 has steps of 1/256, so .78 becomes 200/256 = .78125.
    EXPECT_EQ(seconds, 45296.78125F);
    console.seedRandom(static_cast<double>(seconds));
    EXPECT_EQ(console.randomState(), 0x5EFF00U);
    expectSequence({6463939, 4883834, 15365717});
}

TEST_F(ConsoleRandom, SeedingKeepsTheLowByte) {
    console.randomFraction(); // state 11837123 = 0xB49EC3
    console.seedRandom(0.0);
    // Seeding replaced the upper 16 bits and kept 0xC3, so the seed alone does not determine the
    // sequence.
    EXPECT_EQ(console.randomState(), 0xC3U);
}

struct ClockCase {
    TimeOfDay time;
    float seconds;
};

class SecondsSinceMidnight : public ConsoleRandom,
                             public ::testing::WithParamInterface<ClockCase> {};

TEST_P(SecondsSinceMidnight, CountsHundredths) {
    device.setTimeOfDay(GetParam().time);
    EXPECT_EQ(console.secondsSinceMidnight(), GetParam().seconds);
}

// The last value has steps of 1/128: 86399.99F is really 86399.9921875, and the console must round
// to the same float.
INSTANTIATE_TEST_SUITE_P(Times, SecondsSinceMidnight,
                         ::testing::Values(ClockCase{{0, 0, 0, 0}, 0.0F},
                                           ClockCase{{0, 0, 0, 1}, 0.01F},
                                           ClockCase{{1, 0, 0, 0}, 3600.0F},
                                           ClockCase{{23, 59, 59, 99}, 86399.99F}));

} // namespace
} // namespace vorna::testing
