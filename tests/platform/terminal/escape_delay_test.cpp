/*
 * Runs escapeDelayFrom over a table: an unsigned whole number from 0 to 10000 is taken as
 * milliseconds, while an unset, empty, signed, space-led, fractional, non-numeric or larger value
 * gives 200 instead of being clamped.
 */
#include "platform/terminal/terminal_keyboard.h"

#include <gtest/gtest.h>
#include <vector>

namespace vorna {
namespace {

TEST(EscapeDelay, EscDelayFromTheEnvironmentOr200Milliseconds) {
    struct DelayCase {
        const char* escDelay;
        int delayMs;
    };
    const std::vector<DelayCase> cases = {
        {nullptr, 200}, {"", 200},    {"100", 100},         {"0", 0},      {"10000", 10000},
        {"10001", 200}, {"-5", 200},  {"+5", 200},          {"12ms", 200}, {" 50", 200},
        {"abc", 200},   {"1.5", 200}, {"99999999999", 200},
    };
    for (const DelayCase& entry : cases) {
        EXPECT_EQ(escapeDelayFrom(entry.escDelay), entry.delayMs)
            << (entry.escDelay ? entry.escDelay : "(unset)");
    }
}

} // namespace
} // namespace vorna
